#pragma once

#include <string>

namespace veltrin {

enum class PaletteStatus {
    Loaded,
    RejectedNot8Bit,
    RejectedNotJasc,
    RejectedNot256Jasc,
    Unreadable,
    NotRead,            // nothing has been read yet: what a fresh result says
    RejectedBmpLayout,  // an 8-bit BMP whose colour table cannot be located
    RejectedRiff,
    RejectedGimp,
    RejectedMap,
};

// What a palette reader did. The window turns it into its message box.
struct PaletteResult {
    PaletteStatus status = PaletteStatus::NotRead;
    // Unreadable: the system's reason. The rejections that name the file:
    // what is wrong with it. Empty otherwise.
    std::string error;
    int colorsRead = 0;  // colours a loader read or stored

    bool Ok() const { return status == PaletteStatus::Loaded; }
    // The text of the message box; empty when Loaded. When NamesFile() the
    // caller follows it with the file name and then error on a line of its own.
    std::string Message() const;
    bool NamesFile() const;

    static PaletteResult Success(int colors) {
        PaletteResult r;
        r.status = PaletteStatus::Loaded;
        r.colorsRead = colors;
        return r;
    }
    static PaletteResult Failure(PaletteStatus status, std::string error = {}) {
        PaletteResult r;
        r.status = status;
        r.error = std::move(error);
        return r;
    }
};

// The Texts.h constant for a status; "" for Loaded.
const char* PaletteMessage(PaletteStatus status);

}  // namespace veltrin
