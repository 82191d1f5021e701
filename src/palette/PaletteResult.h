#pragma once

#include <string>

namespace veltrin {

enum class PaletteStatus { Loaded, RejectedNot8Bit, RejectedNotJasc, RejectedNot256Jasc, Unreadable };

// What a palette reader did. The window turns it into its message box.
struct PaletteResult {
    PaletteStatus status = PaletteStatus::Loaded;
    std::string error;    // the system's reason when Unreadable, empty otherwise
    int colorsRead = 0;   // colours a loader stored into palette256

    bool ok() const { return status == PaletteStatus::Loaded; }
    // The text of the message box; empty when Loaded. For Unreadable it is
    // texts::kCannotRead, which the caller follows with the file name.
    std::string message() const;
};

// The Texts.h constant for a status; "" for Loaded.
const char* PaletteMessage(PaletteStatus status);

}  // namespace veltrin
