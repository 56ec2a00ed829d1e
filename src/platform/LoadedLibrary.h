#pragma once

#include <QString>

// A system library the program opens when it first needs it rather than at every start, where it
// and what it depends on would cost every command and the window their loading. The user lists the
// functions it calls and declares a pointer for each, typed after the library's own header:
//
//     #define MY_FUNCTIONS(X) X(cupsUser) X(cupsGetDests2)
//     struct Cups : LoadedLibrary {
//         MY_FUNCTIONS(TARVEL_LIBRARY_POINTER)
//         Cups() : LoadedLibrary("libcups.so.2") { MY_FUNCTIONS(TARVEL_LIBRARY_RESOLVE) }
//     };
//
// and keeps one instance, made at first use. A library that cannot be opened, or lacks a
// function, leaves missing() saying why (and the pointers it could not find null).
class LoadedLibrary {
public:
    explicit LoadedLibrary(const char* soname);
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    // Why the library cannot be used; empty when every function was found.
    const QString& missing() const { return m_missing; }

protected:
    void* symbol(const char* name);

private:
    const char* m_soname;
    void* m_handle = nullptr;
    QString m_missing;
};

#define TARVEL_LIBRARY_POINTER(f) decltype(&::f) f = nullptr;
#define TARVEL_LIBRARY_RESOLVE(f) f = reinterpret_cast<decltype(&::f)>(symbol(#f));
