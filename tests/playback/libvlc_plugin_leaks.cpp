// LeakSanitizer settings for the tests that run libVLC itself.
//
// When libVLC cannot take an input with its own modules (a 404 answer, a web
// page instead of audio) it probes every demuxer and access it has, and so
// loads plugins built on FFmpeg (avformat, avio). Those pull in GnuTLS,
// libtasn1, pixman and libgomp, whose constructors keep heap blocks in their
// own globals. Releasing the libVLC instance unloads the plugins and with them
// those libraries, so at exit the blocks are referenced from nowhere LeakSanitizer
// can see and are reported, with "<unknown module>" frames. With unloading
// disabled (a no-op dlclose) the report is gone: nothing leaks while the
// program runs. The suppression drops only blocks allocated by a shared
// library's constructor while it is being loaded (_dl_init); our code is linked
// statically and has none of those. Matching that frame needs the full unwinder,
// as the libraries are built without frame pointers.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:_dl_init\n";
}

extern "C" const char* __lsan_default_options() {
    return "fast_unwind_on_malloc=0";
}
