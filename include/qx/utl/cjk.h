/* Japanese and Chinese conversions of the utility library: Shift_JIS, EUC-JP
 * and ISO-2022-JP among each other, Big5 and EUC-TW, the JIS arithmetic,
 * half-width katakana, lengths, and the Japanese encoding sniffer. */
#ifndef QX_UTL_CJK_H
#define QX_UTL_CJK_H

#include "qx/qxdefs.h"

QX_EXTERN_C_BEGIN

/* Converters. Each converts the NUL-terminated `text` into `out`,
 * NUL-terminates it and returns `out` (null when `out` is null; an absent
 * `text` gives an empty output). Bytes that do not form a character of the
 * source are copied unchanged by the Japanese converters and become "??" in
 * the Big5 and EUC-TW ones.
 *
 * `out` has no stated bound: the caller must size it for the worst case of
 * the pair. Shift_JIS to EUC-JP: 2 x input + 1. Shift_JIS to ISO-2022-JP:
 * 4.5 x input + 4 (each change of mode adds a 3-byte escape). EUC-JP to
 * ISO-2022-JP: 3 x input + 4. Big5 to EUC-TW: 2 x input + 1. EUC-TW to Big5:
 * input + 2. The others: input + 1. */
QX_EXPORT char *mbsjistoeucstr(const char *text, char *out);
QX_EXPORT char *mbeuctosjisstr(const char *text, char *out);
QX_EXPORT char *mbsjistojisstr(const char *text, char *out);
QX_EXPORT char *mbjistosjisstr(const char *text, char *out);
QX_EXPORT char *mbjistoeucstr(const char *text, char *out);
QX_EXPORT char *mbeuctojisstr(const char *text, char *out);
QX_EXPORT char *mbbig5toeuctwstr(const char *text, char *out);
QX_EXPORT char *mbeuctwtobig5str(const char *text, char *out);

/* In place: a Shift_JIS lead and trail byte become the JIS X 0208 row and
 * cell, and back. */
QX_EXPORT void mbsjis2jis(int *row, int *cell);
QX_EXPORT void mbjis2sjis(int *row, int *cell);

/* Kinds of input for mbhalfwidthkana. */
#define QX_KANA_EUC_JP 4
#define QX_KANA_SHIFT_JIS 5

/* `*lead` holds a half-width katakana byte (A1-DF); it becomes the full-width
 * Shift_JIS pair (`*lead`, `*trail`). With kind QX_KANA_SHIFT_JIS and a sound
 * mark (DE or DF) at `*cursor`, or kind QX_KANA_EUC_JP and 8E DE or 8E DF at
 * `*cursor`, a mark that fits the kana is merged and `*cursor` moves past it.
 * Returns non-zero when a mark was merged. A byte outside A1-DF changes
 * nothing. */
QX_EXPORT int mbhalfwidthkana(const char **cursor, int *lead, int *trail, int kind);

/* Bytes (terminator not counted) that mbsjistoeucstr and mbeuctosjisstr
 * write for `text`. */
QX_EXPORT size_t mbsjistoeuclength(const char *text);
QX_EXPORT size_t mbeuctosjislength(const char *text);

/* Length of the character at `p` from its first byte: 0 for null or NUL,
 * -1 for a byte that cannot start a character. */
QX_EXPORT int mbeucjpcharlen(const char *p);
QX_EXPORT int mbsjischarlen(const char *p);

/* Results of mbdetectjapanesefile. */
#define QX_DETECT_NONE 0
#define QX_DETECT_ISO_2022_JP 3
#define QX_DETECT_EUC_JP 4
#define QX_DETECT_SHIFT_JIS 5
#define QX_DETECT_EUC_JP_OR_SHIFT_JIS 6

/* Reads the open file descriptor `fd` from its current position until its
 * bytes decide the encoding (or the file ends) and returns one of the
 * QX_DETECT_ values. A seekable file is left just after the last byte
 * examined. */
QX_EXPORT int mbdetectjapanesefile(int fd);

QX_EXTERN_C_END

#endif
