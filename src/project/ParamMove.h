#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/HeldFolder.h"

namespace velk {

class AutosaveLock;

// What a move read of a file: its size and digest, to check its copy by without holding it.
struct ParamMoveRead {
    std::uintmax_t size = 0;
    std::array<std::uint8_t, 32> digest{};
    bool operator==(const ParamMoveRead&) const = default;
};

// What a move of the Param folder writes down before it touches a file, so that the move a
// killed copy left half done can be finished or undone.
struct ParamMoveJournal {
    char phase = 'P';          // 'P': files are being put in place; 'M': the new folder is registered;
                               // 'F' / 'U': the move was finished / undone and told, only the
                               // journal was left
    long pid = 0;              // the moving copy, in the names of its hidden files
    std::string registered;    // the folder the settings named before the move
    std::string source, target;
    bool madeTarget = false;   // the move created the target folder
    struct Entry {
        std::string name;
        bool replaces = false;  // the target held a file of that name, kept aside while the move runs
    };
    std::vector<Entry> entries;

    // Hidden names in the target: the copy before it is put in place, and the file it replaces.
    std::string CopyName(const Entry& e) const;
    std::string KeptName(const Entry& e) const;
    // The same with the target's path.
    std::string CopyPath(const Entry& e) const;
    std::string KeptPath(const Entry& e) const;
};

// Reads a journal's text into j; false when it is not a whole journal of this program's making
// (a name that would leave its folder, a path that is not absolute, a count that does not hold).
bool ParseParamMoveJournal(const std::string& text, ParamMoveJournal& j);

// Moves the files of the Param folder source (only files directly in it) into target. Every
// copy is written and read back whole before any is put in place; a file of the target that a
// copy replaces is kept aside until the new folder is registered. A journal in journalFolder,
// held locked while the move runs, names all of it first, so that RecoverParamMoves can finish
// or undo a move whose copy was killed at any moment. Each folder is held once the move begins
// and its files are made, renamed and removed relative to it, as the user who arranged the way
// there (root in a user's folder writes the user's files). The steps throw FileError.
class ParamMove {
public:
    // Runs a step; false when the user gave up on it (after a failure).
    using Attempt = std::function<bool(const std::function<void()>&)>;
    // Writes a location into the settings store; false (the user told) when it failed.
    using Register = std::function<bool()>;

    // names: the files of source that move. The autosave locks of the two folders, when this
    // copy holds them, are let go where the move needs their files gone.
    ParamMove(std::string source, std::string target, std::vector<std::string> names, std::string registered,
              std::string journalFolder, AutosaveLock* sourceLock = nullptr, AutosaveLock* targetLock = nullptr);
    ~ParamMove();
    ParamMove(const ParamMove&) = delete;
    ParamMove& operator=(const ParamMove&) = delete;

    // The whole move, each step through attempt: journal, copies, files in place, registerTarget,
    // then the originals leave source. False when it failed or the user gave up: then the target
    // is as it was and registerBack has been called when the target had been registered.
    bool Run(const Attempt& attempt, const Register& registerTarget, const Register& registerBack);
    // After Run: removes source when it is empty (false when it is still there), then the journal.
    bool RemoveSource();

private:
    void Begin();
    void Copy(size_t i);
    void Place(size_t i);
    void Moved();
    void RemoveOriginal(size_t i);
    // Marks the journal with how the move ended, then removes it.
    void End(char phase);

    ParamMoveJournal j_;
    std::string journalFolder_, journalName_, journal_;
    // Held once the move begins: every name of the move is acted on relative to them.
    HeldFolderPtr journals_, source_, target_;
    AutosaveLock* sourceLock_;
    AutosaveLock* targetLock_;
    std::vector<ParamMoveRead> read_;
    std::vector<bool> kept_;
    int fd_ = -1;
};

// What became of a move that a killed copy left.
struct RecoveredMove {
    std::string source, target;
    bool finished = false;              // true: the files are in target; false: the move was undone
    std::vector<std::string> problems;  // steps that failed, each naming the file and why; the
                                        // journal then stays for the next try
};

// Finishes (when the new folder had been registered: registered names the target now) or undoes
// every move that a killed copy left a journal of in journalFolder. A move whose copy still runs
// is left alone, and so is a move that ended and was told (its journal is only removed). Nothing
// to do is cheap: one listing of journalFolder.
std::vector<RecoveredMove> RecoverParamMoves(const std::string& journalFolder, const std::string& registered);

// For tests: called after each step that changes a file of a move, with the step ("journal",
// "copy", "kept", "place", "moved", "remove") and the file's index. An empty hook removes it.
void SetParamMoveHook(std::function<void(const std::string& step, size_t index)> hook);
// For tests: the errno that the removal of a move's journal fails with (0: it is removed). An
// empty function removes it.
void SetParamMoveJournalRemovalFailure(std::function<int()> failure);

}  // namespace velk
