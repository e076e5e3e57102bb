/* iconv for freexl over the Windows API: any code page Windows knows (by number "CP1252" or by
 * the names freexl passes) to or from UTF-8 and UTF-16LE. Each call converts whole input; a
 * character that does not fit the output stops with E2BIG, an invalid sequence with EILSEQ. */
#include "iconv.h"

#include <errno.h>
#include <stdlib.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#define CP_UTF16LE 1200

/* Holds the source and target code page numbers resolved by iconv_open; 1200 (CP_UTF16LE) is
   handled by plain copying on the wide side rather than through Windows conversion calls. */
typedef struct {
  unsigned from;
  unsigned to;
} converter;

/* Compares case-insensitively, folding ASCII letters only, and reports a match only when both
   strings end together, so "UTF-8" does not match "UTF-8X". */
static int ieq(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'a' && x <= 'z') x = (char)(x - 32);
    if (y >= 'a' && y <= 'z') y = (char)(y - 32);
    if (x != y) return 0;
  }
  return *a == *b;
}

static int prefix_ci(const char* s, const char* prefix) {
  size_t n = strlen(prefix);
  /* The length check comes before the copy; the prefixes passed here ("CP", "WINDOWS-") are short
     enough for the 16-byte head buffer. */
  if (strlen(s) < n) return 0;
  char head[16];
  memcpy(head, s, n);
  head[n] = 0;
  return ieq(head, prefix);
}

static unsigned code_page(const char* name) {
  static const struct {
    const char* name;
    unsigned cp;
  } names[] = {{"UTF-8", CP_UTF8},        {"UTF8", CP_UTF8},        {"UTF-16LE", CP_UTF16LE},
               {"UCS-2LE", CP_UTF16LE},   {"UTF-16", CP_UTF16LE},   {"ASCII", 20127},
               {"US-ASCII", 20127},       {"ISO-8859-1", 28591},    {"LATIN1", 28591},
               {"ISO-8859-15", 28605},    {"MACINTOSH", 10000},     {"MAC", 10000},
               {"SHIFT_JIS", 932},        {"GBK", 936},             {"GB2312", 936},
               {"BIG5", 950},             {"KOI8-R", 20866},        {"EUC-KR", 949}};
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
    if (ieq(name, names[i].name)) return names[i].cp;
  }
  /* "CP1252", "WINDOWS-1252", "CP437" ... */
  const char* digits = NULL;
  if (prefix_ci(name, "CP")) digits = name + 2;
  /* For example, "WINDOWS-1252" leaves digits at "1252", and "cp437" leaves digits at "437". */
  if (prefix_ci(name, "WINDOWS-")) digits = name + 8;
  if (!digits || !*digits) return 0;
  char* end = NULL;
  unsigned long cp = strtoul(digits, &end, 10);
  /* strtoul must consume every remaining character, so "CP1252X" fails; returning 0 tells
     iconv_open the name is unknown, and it then sets EINVAL. */
  if (*end || cp == 0 || cp > 65535 || !IsValidCodePage((UINT)cp)) return 0;
  return (unsigned)cp;
}

iconv_t iconv_open(const char* to_code, const char* from_code) {
  unsigned to = code_page(to_code), from = code_page(from_code);
  if (!to || !from) {
    errno = EINVAL;
    return (iconv_t)-1;
  }
  converter* c = (converter*)malloc(sizeof *c);
  if (!c) {
    errno = ENOMEM;
    return (iconv_t)-1;
  }
  c->from = from;
  c->to = to;
  return c;
}

int iconv_close(iconv_t cd) {
  free(cd);
  return 0;
}

/* Input bytes to UTF-16; -1 with errno on failure. */
static int to_wide(unsigned cp, const char* in, size_t len, wchar_t** wide) {
  if (cp == CP_UTF16LE) {
    /* UTF-16LE input is already wide and is copied unchanged; an odd byte count cannot be whole
       code units, so 6 bytes give 3 units and 5 bytes are refused. */
    if (len % 2) {
      errno = EINVAL;
      return -1;
    }
    *wide = (wchar_t*)malloc(len ? len : 2);
    if (!*wide) return errno = ENOMEM, -1;
    memcpy(*wide, in, len);
    return (int)(len / 2);
  }
  /* Strict decoding applies only to these pages; other pages decode without MB_ERR_INVALID_CHARS. */
  DWORD flags = (cp == CP_UTF8 || cp == 28591 || cp == 20127) ? MB_ERR_INVALID_CHARS : 0;
  /* The first call only measures the output; the second call, after the allocation, fills it. */
  int n = MultiByteToWideChar(cp, flags, in, (int)len, NULL, 0);
  if (n <= 0) {
    errno = EILSEQ;
    return -1;
  }
  *wide = (wchar_t*)malloc(sizeof(wchar_t) * (size_t)n);
  if (!*wide) return errno = ENOMEM, -1;
  MultiByteToWideChar(cp, flags, in, (int)len, *wide, n);
  return n;
}

size_t iconv(iconv_t cd, char** in, size_t* in_left, char** out, size_t* out_left) {
  /* A null input or an empty length is the iconv reset form: it returns 0 and leaves the output
     untouched. */
  if (!in || !*in || !in_left || *in_left == 0) return 0; /* reset or nothing to do */
  converter* c = (converter*)cd;
  /* The bound keeps the length within int for the Windows calls and keeps n * 2 from overflowing. */
  if (*in_left > 0x3fffffff) {
    errno = EINVAL;
    return (size_t)-1;
  }
  wchar_t* wide = NULL;
  int n = to_wide(c->from, *in, *in_left, &wide);
  if (n < 0) return (size_t)-1;
  size_t needed;
  if (c->to == CP_UTF16LE) {
    needed = (size_t)n * 2;
    if (needed > *out_left) {
      free(wide);
      errno = E2BIG;
      return (size_t)-1;
    }
    memcpy(*out, wide, needed);
  } else {
    BOOL lossy = FALSE;
    /* WideCharToMultiByte takes no used-default flag for UTF-8, so only other pages get a pointer
       to detect characters that had no mapping. */
    BOOL* lossy_p = (c->to == CP_UTF8) ? NULL : &lossy;
    int m = n ? WideCharToMultiByte(c->to, 0, wide, n, NULL, 0, NULL, lossy_p) : 0;
    if (n && m <= 0) {
      free(wide);
      errno = EILSEQ;
      return (size_t)-1;
    }
    needed = (size_t)m;
    if (needed > *out_left) {
      free(wide);
      errno = E2BIG;
      return (size_t)-1;
    }
    if (m) WideCharToMultiByte(c->to, 0, wide, n, *out, m, NULL, lossy_p);
    /* The lossy check runs after writing, so the output buffer may already hold bytes even though
       the pointers are not advanced. */
    if (lossy) {
      free(wide);
      errno = EILSEQ;
      return (size_t)-1;
    }
  }
  free(wide);
  *in += *in_left;
  *in_left = 0;
  *out += needed;
  *out_left -= needed;
  return 0;
}

/* libcharset's one function, which freexl's configure asks for: the process's code page. With
 * the programs' manifest that is UTF-8. */
const char* locale_charset(void) {
  /* The static buffer is shared by every call; "CP" plus at most five digits fits in it. */
  static char name[16];
  UINT cp = GetACP();
  if (cp == CP_UTF8) return "UTF-8";
  snprintf(name, sizeof name, "CP%u", cp);
  return name;
}
