#pragma once

// The main window on fake services, and its controls as a screen reader
// finds them: by their object names. Tests reach the window's controls
// through Find, never through its members.
#include <QObject>
#include <QString>
#include <stdexcept>
#include <string>

#include "Fakes.h"
#include "ui/main/FracWindow.h"

namespace veltrin::test {

// The child of root named name. A test that names a control the window does
// not have stops there, with the name, rather than on a null pointer.
template <typename T>
T* Find(const QObject& root, const char* name) {
    T* found = root.findChild<T*>(QString::fromUtf8(name));
    if (!found) throw std::logic_error("no control named " + std::string(name) + " of the type asked for");
    return found;
}

template <typename T>
T* Find(const QObject* root, const char* name) {
    if (!root) throw std::logic_error("no window to find " + std::string(name) + " in");
    return Find<T>(*root, name);
}

// A main window on fake services, with an engine state of its own; tests
// take its parts with `auto& [s, f, w] = rig;`.
struct MainWindowRig {
    EngineState s{};
    FakeServices f;
    ui::FracWindow w{s, f.services()};
};

}  // namespace veltrin::test
