#pragma once
// The one whole-file writer of the system: the simulator's files (simulation, settings, traffic
// log, through WriteFileAtomically) and the library's INI files (main.ini) are saved with it.
//
// The bytes go to a new file beside the file's place (same folder, a name of its own that no
// existing entry can take); every write, the flush to disk and the close are checked; only when
// all of it is on disk is the new file renamed over the old one. Any failure removes the new
// file and leaves the old one byte for byte as it was (or missing, when it was missing). A
// folder where no file can be created gets no save: the file is never rewritten in place.
//
// A text longer than the process's file-size limit (RLIMIT_FSIZE) is refused before a byte is
// written, so the write never reaches the limit and SIGXFSZ is never raised.
//
// It throws nothing and reports what failed and the system's error number; the caller words
// it (an exception for the simulator, a debug line for the library).
#include <string>
#include <string_view>

namespace WholeFileWrite {

// What a save does with a place that holds neither a regular file nor nothing.
enum class OddPlaces {
    // A socket, pipe or device in the file's place is replaced by the new file, and so is a
    // link to nothing (the link itself, not the file it names). The simulator's files.
    Replace,
    // Only a regular file (also through a link to one in the same folder) or nothing is saved
    // over: anything else, a link to nothing and a link to a file of another folder are left
    // alone and the save refused. The library's INI files, which a read refuses the same way:
    // a save never writes outside the folder of the file's place.
    Refuse,
};

// The step that failed.
enum class Step {
    None,         // saved
    NoPath,       // the path is empty
    Folder,       // a folder stands in the file's place (EISDIR)
    NotRegular,   // OddPlaces::Refuse: a socket, pipe, device ... in the file's place
    DanglingLink, // OddPlaces::Refuse: a link (or a chain of links) to nothing
    OtherFolder,  // OddPlaces::Refuse: a link to a file of another folder
    Examine,      // the place cannot be examined (its folder missing or not searchable ...)
    Create,       // no new file can be created beside it
    Permissions,  // the new file cannot take the old one's permission bits
    TooLarge,     // the text is longer than the process's file-size limit (EFBIG)
    Write,        // a write of the new file failed (a full disk ...)
    Sync,         // the new file cannot be flushed to disk
    Close,        // closing the new file failed (a delayed write error ...)
    Rename,       // the new file cannot be put in the old one's place
};

struct Outcome {
    Step failed = Step::None;
    int error = 0; // the system's error number of the failure; 0 when saved

    bool Saved() const { return failed == Step::None; }
};

// Saves bytes as the whole file at path. A link to a regular file is followed (with
// OddPlaces::Refuse only within the link's folder): the file it names is replaced (beside it)
// and the link stays. An existing file keeps its permission bits.
Outcome Write(const std::string& path, std::string_view bytes, OddPlaces odd) noexcept;

} // namespace WholeFileWrite
