// Leaks that LeakSanitizer reports in libraries and not in our code, linked into every test
// program of a sanitizer build. Fontconfig's patterns, which Qt keeps for its font fallbacks,
// live until the process ends and are never freed once a fallback font (Noto, Noto CJK) is
// installed. glibc keeps a small list of the locale's name parts made while setlocale loads a
// locale from LOCPATH (the date tests load a French one).
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:__argz_add_sep\n"
#ifdef CORVANELLE_X11_PLATFORM_IN_PROCESS
           // The X11 platform, run in the test's own process, leaves its D-Bus connection and
           // the font engines' glyph and shaping caches allocated at the program's end; the
           // same code of ours runs without it, and is checked, in the offscreen programs.
           "leak:libdbus-1.so\n"
           "leak:libQt6Gui.so\n"
           "leak:libQt6Core.so\n"
           "leak:libfreetype.so\n"
           "leak:libharfbuzz.so\n"
#endif
        ;
}
