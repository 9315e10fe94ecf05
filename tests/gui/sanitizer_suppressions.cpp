// Suppressions the sanitizers read from the test binary itself, so that every
// way of starting it (discovered tests, the Xvfb case, by hand) gets them.

// Qt is not built with ThreadSanitizer: its own locks and atomics (the image
// conversions of its thread pool among them) are invisible to it.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libQt6Core.so\n"
           "race:libQt6Gui.so\n"
           "race:libQt6Widgets.so\n"
           "race:libQt6DBus.so\n"
           // The X11 platform plugin hands events from its reader thread to
           // the main thread through libxcb's queue, under Qt's own locks.
           "race:libQt6XcbQpa.so\n"
           "race:libxcb.so\n"
           // GLib's event loop (under Qt's, on a real X server) and its D-Bus
           // thread share wake-up descriptors it cannot see synchronised.
           "race:libglib-2.0.so\n"
           "race:libgio-2.0.so\n";
}

// Leaks inside system libraries that the X11 platform plugin loads (not ours).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:libfontconfig.so\n";
}
