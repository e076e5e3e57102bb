/* The part of iconv that freexl uses, over the Windows code-page conversions
 * (MultiByteToWideChar / WideCharToMultiByte). MinGW-w64 has no iconv of its own. */
#ifndef TALMORA_ICONV_SHIM_H
#define TALMORA_ICONV_SHIM_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* iconv_t;

iconv_t iconv_open(const char* to_code, const char* from_code);
size_t iconv(iconv_t cd, char** in, size_t* in_left, char** out, size_t* out_left);
int iconv_close(iconv_t cd);
const char* locale_charset(void);

#ifdef __cplusplus
}
#endif

#endif
