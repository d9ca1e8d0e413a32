// Leaks that LeakSanitizer reports in libraries and not in our code, linked into every test
// program of a sanitizer build. Fontconfig's patterns, which Qt keeps for its font fallbacks,
// live until the process ends and are never freed once a fallback font (Noto, Noto CJK) is
// installed.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
