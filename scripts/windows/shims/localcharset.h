/* libcharset's interface, served by the iconv shim (iconv.c). */
#ifndef TALMORA_LOCALCHARSET_SHIM_H
#define TALMORA_LOCALCHARSET_SHIM_H

#ifdef __cplusplus
extern "C" {
#endif

const char* locale_charset(void);

#ifdef __cplusplus
}
#endif

#endif
