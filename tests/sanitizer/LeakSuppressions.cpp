// Leaks that LeakSanitizer reports in libraries and not in our code, linked into every test
// program of a sanitizer build. Fontconfig's patterns, which Qt keeps for its font fallbacks,
// live until the process ends and are never freed once a fallback font (Noto, Noto CJK) is
// installed. glibc keeps a small list of the locale's name parts made while setlocale loads a
// locale from LOCPATH (the date tests load a French one).
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:__argz_add_sep\n";
}
