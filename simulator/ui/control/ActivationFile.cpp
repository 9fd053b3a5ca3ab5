/*
 * Converts one activation section of the simulation file between three forms using the same keys:
 * the editor's rows (ReadActivation), the registration the load made (LoadedRegistration) and the
 * section written back from planned steps (WriteActivation). Reading goes step by step while a
 * request key exists. Writing builds every line first, checks them all, and only then replaces the
 * section. RegistrationName gives an unnamed activation its section name, the same fallback
 * LoadedRegistration uses through its Description default.
 */
#include "ActivationFile.h"

#include "Exception.h"
#include "HexText.h"
#include "IniDocument.h"
#include "SimulationKeys.h"

#include <utility>

// ReadActivation expands and PlanSteps merges repetitions; the two must use the same bound, or a
// merged run could exceed what the reader accepts.
static_assert(MaxStepRepetitions == SimKeys::MaxRepetitions, "the editor and the file's reader count alike");

namespace {

std::string IntraFrameKey(int j) { return SimKeys::Numbered("INTRAFRAME", j); }
// The value a row shows when its step has no intra-frame key.
constexpr const char* IntraFrameShownDefault = "0";

// A step's bytes as the load registered them: a file may hold blanks between them.
std::string Hex(const TCustomIniFile& file, const std::string& section, const std::string& key) {
    // FileForm turns the raw value into the form the load registered, removing blanks a
    // hand-edited file may hold between bytes.
    return FileForm(file.ReadString(section, key, ""));
}

} // namespace

ActivationContent ReadActivation(const TCustomIniFile& file, int p) {
    using namespace SimKeys;
    const std::string section = ActivationSection(p);
    ActivationContent content;
    content.Name = file.ReadString(section, Description, "");
    // Steps are read while j's request key exists, so a missing step number ends the activation
    // even if later steps follow.
    for (int j = 1; file.ValueExists(section, StepRequestKey(j)); ++j) {
        ActivationRow row;
        row.IntraFrame = file.ReadString(section, IntraFrameKey(j), IntraFrameShownDefault);
        row.Request = DividePacket(Hex(file, section, StepRequestKey(j)));
        for (int k = 1; k <= MaxShownAnswers; ++k) {
            const std::string answer = Hex(file, section, StepAnswerKey(j, k));
            // Answers stop at the first empty one, and at most MaxShownAnswers are read.
            if (answer.empty()) break;
            row.Answers.push_back(DividePacket(answer));
        }
        row.Description = file.ReadString(section, StepDescriptionKey(j), "");
        // A step repeated r times becomes r identical rows, and PlanSteps merges them back into
        // one step when the activation is stored.
        content.Rows.insert(content.Rows.end(), static_cast<std::size_t>(StepRepetitions(file, section, j)), row);
    }
    return content;
}

std::string RegistrationName(const std::string& name, int p) {
    return name.empty() ? SimKeys::ActivationSection(p) : name;
}

std::optional<ActivationRegistration> LoadedRegistration(const TCustomIniFile& file, int p) {
    using namespace SimKeys;
    // Only the activations the loading pass registered: N of NACTIVATION bounds them, and a
    // number without its section registered nothing.
    const std::string section = ActivationSection(p);
    // Positions beyond the count or without a section give nullopt, which ends the editor's
    // seeding loop.
    if (p < 1 || p > ReadEntryCount(file, NActivation) || !file.SectionExists(section)) return std::nullopt;
    ActivationRegistration r;
    r.Name = file.ReadString(section, Description, section);
    for (int j = 1; file.ValueExists(section, StepRequestKey(j)); ++j) {
        const std::int32_t repetitions = StepRepetitions(file, section, j);
        // A step with fewer than one repetition registers nothing, although later steps are still
        // read.
        if (repetitions < 1) continue;
        ActivationStep step;
        step.Request = Hex(file, section, StepRequestKey(j));
        step.Answers = StepAnswers(file, section, j, true);
        step.Description = file.ReadString(section, StepDescriptionKey(j), r.Name);
        step.Repetitions = repetitions;
        r.Steps.push_back(std::move(step));
    }
    return r;
}

void WriteActivation(TCustomIniFile& file, int p, const std::string& name, const std::vector<ActivationStep>& steps) {
    using namespace SimKeys;
    const std::string section = ActivationSection(p);
    // Lines are gathered first so that every one can be checked before the section is touched.
    std::vector<std::pair<std::string, std::string>> lines;
    // Without a step there is no activation: a load would register nothing for it, so the
    // section goes, name and all, rather than stand for an activation the engine never holds.
    if (!name.empty() && !steps.empty()) lines.emplace_back(Description, name);
    for (std::size_t s = 0; s < steps.size(); ++s) {
        const ActivationStep& step = steps[s];
        const int j = static_cast<int>(s) + 1;
        lines.emplace_back(StepRequestKey(j), step.Request);
        for (std::size_t k = 0; k < step.Answers.size(); ++k)
            lines.emplace_back(StepAnswerKey(j, static_cast<int>(k) + 1), step.Answers[k]);
        // An empty description and a repetition count of 1 are left out, since the reader's
        // defaults give the same values back; the intra-frame value is always written.
        if (!step.Description.empty()) lines.emplace_back(StepDescriptionKey(j), step.Description);
        if (step.Repetitions > 1) lines.emplace_back(StepRepetitionKey(j), std::to_string(step.Repetitions));
        lines.emplace_back(IntraFrameKey(j), std::to_string(step.IntraFrame));
    }
    // The first line IniDocument cannot hold throws here, and the existing section stays
    // untouched.
    for (const auto& [key, value] : lines)
        if (const char* problem = IniDocument::WriteProblem(section, key, value))
            throw Exception("Cannot write key \"" + key + "\" of section [" + section + "]: " + problem);

    // The section is erased before writing, so keys of dropped steps or answers cannot survive;
    // with no lines at all the section is simply gone.
    file.EraseSection(section);
    for (const auto& [key, value] : lines) file.WriteString(section, key, value);
}
