/*
 * Drives the simulation controller with no window and records what it reports. WindowSide stands
 * in for the window's dialogs, hooks and engine callbacks, and Reporter stands in for the engine's
 * message reporter; both feed Add, which appends under mutex_ and wakes every waiter. Load builds
 * one controller on its first call, with a temporary settings folder. Load, ReloadSystem, Start
 * and Stop each take the status count first, then wait for a matching status event reported after
 * it. The destructor deletes the controller, then removes the folder, then restores the previous
 * reporter.
 */
#include "HeadlessEngine.h"

#include "ControllerHooks.h"
#include "Exception.h"
#include "KRIXCommunicationThread.h"
#include "MessageSink.h"
#include "OperatorDialogs.h"
#include "SimulationController.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace {
constexpr const char* ApplicationTitle = "Tarvico";
} // namespace

// The engine's message boxes become events.
class HeadlessEngine::Reporter final : public MessageReporter {
public:
    // SetMessageReporter installs this object and returns the one it replaces, which the
    // destructor puts back, so reporters must end in the reverse order of their making.
    explicit Reporter(HeadlessEngine& owner) : owner_(owner), previous_(SetMessageReporter(this)) {}
    ~Reporter() override { SetMessageReporter(previous_); }
    void Report(const std::string& text) override {
        EngineEvent e;
        e.kind = EngineEvent::Kind::Message;
        e.text = text;
        owner_.Add(std::move(e));
    }

private:
    HeadlessEngine& owner_;
    MessageReporter* previous_;
};

// What the window is to the controller: its boxes without an operator, no drawing, and the
// engine's callbacks as events (some of them on the engine's thread).
class HeadlessEngine::WindowSide final : public OperatorDialogs, public WindowHooks, public EngineEvents {
public:
    explicit WindowSide(HeadlessEngine& owner) : owner_(owner) {}

    // The text of the last message box; only the loading thread shows boxes.
    void ForgetMessages() { lastMessage_.clear(); }
    // Load reads this after a failed LoadFile to get the failure's text, and it clears the text
    // first so that an earlier load's box is not reported.
    const std::string& LastMessage() const { return lastMessage_; }

    // Load calls LoadFile, so the controller never asks for a file; nor does anything here save.
    std::optional<std::string> OpenFile(const FileDialogRequest&) override { return std::nullopt; }
    std::optional<std::string> SaveFile(const FileDialogRequest&) override { return std::nullopt; }
    // The text is both recorded for Load and reported as a Message event; the initialiser follows
    // EngineEvent's field order: kind, status, request, answer, type, text.
    void ShowMessage(const std::string& text) override {
        lastMessage_ = text;
        owner_.Add({EngineEvent::Kind::Message, 0, "", "", 0, text});
    }
    // Notes and missing working-folder files: worth a line, but not one of the engine's messages.
    void Warning(const std::string& text) override { std::cerr << "warning: " << text << std::endl; }
    // Every input box is accepted with its preset answer and noted on the standard error stream,
    // so a load never waits for typing.
    std::optional<std::string> InputBox(const std::string& title, const std::string&,
                                        const std::string& preset) override {
        std::cerr << "warning: " << title << ": taking " << preset << std::endl;
        return preset;
    }
    bool Confirm(const std::string&) override { return true; }
    // Nothing here edits the simulation, so nothing is ever left unsaved to ask about.
    QuestionAnswer Ask(const std::string&) override { return QuestionAnswer::No; }

    void Pump() override {}
    void SetCaption(const std::string&) override {}
    void AddMessage(const std::string&) override {}
    void Focus(FocusTarget) override {}
    void OptionsLoaded(const SystemOptions&, std::int32_t) override {}
    void NoSimulationLoaded() override {}

    // Each status the engine reports becomes a Status event, and these are the events that
    // StatusCount and WaitForStatus count.
    void OnThreadStatus(std::int32_t status) override { owner_.Add({EngineEvent::Kind::Status, status, "", "", 0, ""}); }
    void AddOriglioItem(const std::string& request, const std::string& answer, int kind,
                        const std::string& info) override {
        // The traffic-log kind goes into type and the info into text.
        owner_.Add({EngineEvent::Kind::Exchange, 0, request, answer, kind, info});
    }
    void AddUnknownRequest(const TBaseItem& item) override {
        owner_.Add({EngineEvent::Kind::UnknownRequest, 0, item.WireText, "", 0, item.PlainText});
    }
    // No answer is ever supplied for an unknown request.
    std::optional<TStringList> GetUnknownAnswer(const std::string&) override { return std::nullopt; }

private:
    HeadlessEngine& owner_;
    std::string lastMessage_;
};

HeadlessEngine::HeadlessEngine(Listener listener)
    : listener_(std::move(listener)), reporter_(std::make_unique<Reporter>(*this)),
      side_(std::make_unique<WindowSide>(*this)) {}

HeadlessEngine::~HeadlessEngine() {
    controller_.reset(); // the window's way: terminate, wait, delete; the engine ends the link
    // The folder exists only once a load has made it. Errors from the removal are ignored so that
    // the destructor cannot throw.
    if (!settingsFolder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(settingsFolder_, ignored);
    }
    // The previous reporter comes back only after the controller is gone, so reports made while
    // the engine ends still become events.
    reporter_.reset();
}

TKRIXCommunicationThread* HeadlessEngine::Engine() { return controller_ ? controller_->Engine() : nullptr; }

void HeadlessEngine::Add(EngineEvent event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    // The notify and the listener run after the lock is released. A listener may therefore call
    // Events or Count without deadlocking, and it runs on whichever thread reported.
    changed_.notify_all();
    if (listener_)
        listener_(event);
}

std::vector<EngineEvent> HeadlessEngine::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::size_t HeadlessEngine::Count(EngineEvent::Kind kind) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(events_.begin(), events_.end(), [&](const EngineEvent& e) { return e.kind == kind; }));
}

// Counts every event of the kind since construction, earlier ones included: with two already
// reported, a count of 3 waits for one more. Returns false if the limit passes first.
bool HeadlessEngine::WaitFor(EngineEvent::Kind kind, std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
        return static_cast<std::size_t>(std::count_if(events_.begin(), events_.end(),
                                                      [&](const EngineEvent& e) { return e.kind == kind; })) >= count;
    });
}

std::size_t HeadlessEngine::StatusCount() const { return Count(EngineEvent::Kind::Status); }

// Only Status events with an index of before or more, counting from zero, can end the wait, so a
// Ready left from an earlier load is not taken as this one's. Example: before 4 skips the first
// four status events.
bool HeadlessEngine::WaitForStatus(std::size_t before, std::initializer_list<int> statuses,
                                   std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] {
        std::size_t seen = 0;
        for (const EngineEvent& e : events_) {
            if (e.kind != EngineEvent::Kind::Status)
                continue;
            if (seen++ >= before && std::find(statuses.begin(), statuses.end(), e.status) != statuses.end())
                return true;
        }
        return false;
    });
}

namespace {
// A folder only this object writes to, for its ProgramSettings.ini.
std::string MakeSettingsFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvico_headless.XXXXXX").string();
    // mkdtemp replaces the six X's in place with a unique suffix and creates the folder, so
    // pattern then holds the folder's real name.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw Exception("Cannot create a folder for ProgramSettings.ini: " + std::string(std::strerror(errno)));
    return pattern;
}

// The same folder however it is written ("bin", "./bin/", a link to it).
bool SameFolder(const std::string& a, const std::string& b) {
    std::error_code ignored;
    // equivalent fails for a folder that does not exist, and the error code absorbs that; the
    // names are then compared after lexical normalisation.
    if (std::filesystem::equivalent(a, b, ignored))
        return true;
    const auto normal = [](const std::string& folder) {
        std::filesystem::path path = std::filesystem::path(folder).lexically_normal();
        // A trailing separator leaves an empty filename, so "./bin/" normalises to "bin/" and is
        // cut back to "bin", the same as "bin".
        return path.has_filename() ? path : path.parent_path();
    };
    return normal(a) == normal(b);
}
} // namespace

std::optional<std::string> HeadlessEngine::Load(const std::string& simulationFile, const std::string& programFolder,
                                                const std::string& comPort, std::chrono::milliseconds limit) {
    try {
        // One controller for every load, as the window has: its load ends the previous engine.
        // The controller keeps the link libraries of the folder it was made with, so a load
        // naming another folder would silently run the first one's.
        if (!controller_) {
            if (settingsFolder_.empty())
                settingsFolder_ = MakeSettingsFolder();
            controller_ = std::make_unique<SimulationController>(programFolder, settingsFolder_, ApplicationTitle,
                                                                 *side_, *side_, *side_);
            programFolder_ = programFolder;
        } else if (!SameFolder(programFolder, programFolder_)) {
            return "the link libraries are those of " + programFolder_ + ", the first load's program folder; " +
                   programFolder + " needs a HeadlessEngine of its own";
        }
        // The controller names this port to the engine as the last step of the load.
        controller_->Program().SetDefaultPort(comPort);
        // The message text is cleared and the status count is taken before LoadFile, so only this
        // load's box and the status events it causes are looked at.
        side_->ForgetMessages();
        const std::size_t before = StatusCount();
        if (!controller_->LoadFile(simulationFile)) {
            std::string failure = side_->LastMessage();
            // rfind at position 0 is a starts-with test: the failure prefix is stripped so only
            // the cause remains, and a failure with no box gets a generic text.
            if (failure.rfind(LoadFailurePrefix, 0) == 0)
                failure.erase(0, std::strlen(LoadFailurePrefix));
            return failure.empty() ? std::string("the simulation was not loaded") : failure;
        }
        return AwaitInitialisation(before, limit);
    } catch (const std::exception& ex) {
        return ExceptionMessage(ex);
    }
}

std::optional<std::string> HeadlessEngine::AwaitInitialisation(std::size_t before, std::chrono::milliseconds limit) {
    // Dereferenced without a check, so this is only called after LoadFile succeeded or after
    // Engine() was checked.
    TKRIXCommunicationThread& e = *controller_->Engine();
    if (!WaitForStatus(before, {SimulatorStatus::Ready, SimulatorStatus::InitFailed}, limit))
        return "the device initialisation did not end";
    // The wait ends on either Ready or InitFailed, so the engine's current status decides which
    // one happened. The text then carries the engine's error text and code.
    if (e.Status() != SimulatorStatus::Ready)
        return "the device initialisation failed: " + e.GetErrorText() + " (" + std::to_string(e.LastError()) + ")";
    return std::nullopt;
}

std::optional<std::string> HeadlessEngine::ReloadSystem(std::chrono::milliseconds limit) {
    if (!Engine())
        return "no simulation is loaded";
    const std::size_t before = StatusCount();
    controller_->ReloadSystem();
    return AwaitInitialisation(before, limit);
}

void HeadlessEngine::Reset() {
    if (controller_)
        controller_->Reset();
}

bool HeadlessEngine::Start(std::chrono::milliseconds limit) {
    TKRIXCommunicationThread* engine = Engine();
    if (!engine)
        return false;
    const std::size_t before = StatusCount();
    // A refused Start returns false at once, without waiting.
    if (!engine->Start())
        return false;
    // The wait ends on Running or StartFailed, and only Running counts as success.
    return WaitForStatus(before, {SimulatorStatus::Running, SimulatorStatus::StartFailed}, limit) &&
           engine->Status() == SimulatorStatus::Running;
}

bool HeadlessEngine::Stop(std::chrono::milliseconds limit) {
    TKRIXCommunicationThread* engine = Engine();
    if (!engine)
        return false;
    const std::size_t before = StatusCount();
    if (!engine->Stop())
        return false;
    // Only a Ready reported after the call ends the wait; any other status leaves it to run until
    // the limit passes.
    return WaitForStatus(before, {SimulatorStatus::Ready}, limit);
}

namespace {
std::string StatusName(int status) {
    switch (status) {
    case SimulatorStatus::InitLink: return "initialising the device link";
    case SimulatorStatus::ReloadLink: return "reloading the device link";
    case SimulatorStatus::InitFailed: return "device initialisation failed";
    case SimulatorStatus::Ready: return "loaded";
    case SimulatorStatus::StartRequested: return "starting";
    case SimulatorStatus::StartFailed: return "start failed";
    case SimulatorStatus::StopRequested: return "stopping";
    case SimulatorStatus::StopFailed: return "stop failed";
    case SimulatorStatus::ResetRequested: return "resetting";
    case SimulatorStatus::Running: return "running";
    default: return "status " + std::to_string(status);
    }
}
} // namespace

std::string EventLine(const EngineEvent& e) {
    switch (e.kind) {
    case EngineEvent::Kind::Status: return "engine: " + StatusName(e.status);
    case EngineEvent::Kind::Exchange:
        // A missing answer prints as "(no answer)", and the info is appended in brackets only when
        // present: request "R" with no answer and no info gives "engine: R -> (no answer)".
        return "engine: " + e.request + " -> " + (e.answer.empty() ? "(no answer)" : e.answer) +
               (e.text.empty() ? "" : "   [" + e.text + "]");
    case EngineEvent::Kind::UnknownRequest: return "engine: unknown request " + e.request;
    case EngineEvent::Kind::Message: return "engine: message: " + e.text;
    }
    return {};
}

std::string ExecutableFolder() {
    std::error_code e;
    // On Linux, /proc/self/exe links to the running program's file. If the link cannot be read,
    // the current folder "." is used instead.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", e);
    return e ? std::string(".") : self.parent_path().string();
}
