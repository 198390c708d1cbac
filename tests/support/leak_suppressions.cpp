// Under LeakSanitizer: fontconfig, which Qt's font engine starts with the first text drawn,
// keeps blocks that no pointer reaches for the life of the process (about 2 KB, once). They are
// not leaks of ours; many tests draw text in-process. Built into every test program, so the
// sanitizer suite passes as documented, with or without LSAN_OPTIONS. Unused in other builds.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
