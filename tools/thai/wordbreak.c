/*
 * Word breaks of Thai text by libthai's dictionary: reads lines of UTF-8
 * (Thai letters, and ASCII that passes through) and prints, for each, the
 * offsets in code points where a word starts after the first, blank-separated,
 * on a line of its own. A line with any other character prints "?" and the
 * tool goes on.
 *
 *   cc -O2 -o wordbreak wordbreak.c $(pkg-config --cflags --libs libthai)
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <thai/thbrk.h>

enum { MAX_LINE = 1 << 16 };

/* One UTF-8 line to TIS-620: Thai U+0E01..U+0E5B sit at 0xA1..0xFB. */
static int to_tis(const unsigned char *in, size_t len, thchar_t *out)
{
    size_t n = 0;
    for (size_t i = 0; i < len;) {
        unsigned c = in[i];
        if (c < 0x80) {
            out[n++] = (thchar_t)c;
            i += 1;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < len && (in[i + 1] & 0xC0) == 0x80 && (in[i + 2] & 0xC0) == 0x80) {
            unsigned cp = ((c & 0x0F) << 12) | ((in[i + 1] & 0x3Fu) << 6) | (in[i + 2] & 0x3Fu);
            if (cp < 0x0E01 || cp > 0x0E5B) return -1;
            out[n++] = (thchar_t)(cp - 0x0E00 + 0xA0);
            i += 3;
        } else {
            return -1;
        }
    }
    out[n] = 0;
    return (int)n;
}

int main(void)
{
    ThBrk *brk = th_brk_new(NULL);
    if (!brk) {
        fputs("wordbreak: libthai's dictionary did not load\n", stderr);
        return 1;
    }
    static char line[MAX_LINE];
    static thchar_t tis[MAX_LINE];
    static int pos[MAX_LINE];
    int status = 0;
    while (fgets(line, sizeof line, stdin)) {
        size_t len = strcspn(line, "\r\n");
        int n = to_tis((const unsigned char *)line, len, tis);
        if (n < 0) {
            puts("?");
            continue;
        }
        int found = th_brk_find_breaks(brk, tis, pos, MAX_LINE);
        int printed = 0;
        for (int i = 0; i < found; i++) {
            if (pos[i] <= 0 || pos[i] >= n) continue;
            printf(printed++ ? " %d" : "%d", pos[i]);
        }
        putchar('\n');
    }
    if (ferror(stdin)) status = 1;
    th_brk_delete(brk);
    return status;
}
