// Under LeakSanitizer: fontconfig, which Qt's font engine starts with the first text drawn,
// keeps blocks that no pointer reaches for the life of the process (about 2 KB, once). They are
// not leaks of ours; the tests draw text in-process too. Unused in other builds.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
