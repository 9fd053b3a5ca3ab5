// Edits that need more room than the load gave, in the real window with the bundled example and
// the real engine against the fake link library: an activation of five steps and a second one
// made on the activations page of a simulation without activations, and a 40-byte answer typed
// on the PSI page. No box; the engine answers each at once, and again after Save and a reload.
// And edits beyond what the example's protocol carries: one box each, the editor back to what the
// engine holds, and Save writes a file that loads.
#include <gtest/gtest.h>

#include <algorithm>

#include <QLineEdit>
#include <QTreeWidget>

#include "ActivationsPage.h"
#include "EngineWindowFixture.h"
#include "HexLineEdit.h"
#include "PsiPage.h"
#include "fixtures/SimulationFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr int StartRoutine = 3; // the example's first request: 10 03, extended session

class RoomForEditsTest : public EngineWindowTest {
protected:
    void SetUp() override {
        EngineWindowTest::SetUp();
        example.CopySimulation(fs::path(TARVICO_EXAMPLES) / "can_standard");
    }
    fs::path Example() const { return example.Root() / "simul1.ini"; }

    // Data > Load... with the example chosen, until "System loaded!"; its notes box is closed.
    void LoadExample() {
        dialogs.OpenAnswers = {Example().string()};
        Action("mLoadIni")->trigger();
        EXPECT_EQ(NewMessages(4), (std::vector<std::string>{"Allocating memory space...", "Loading data...",
                                                            "Loading system... Wait please...", "System loaded!"}));
        Boxes(); // the open dialog and the example's notes
    }

    void TypeAtEnd(HexLineEdit& editor, const char* keys) {
        editor.setCursorPosition(static_cast<int>(editor.text().size()));
        QTest::keyClicks(&editor, keys);
    }

    // An editor at the protocol's bound, two digits more typed inside its second byte: put back
    // (the box already said why), the caret at that byte, where typing goes on, not at the end.
    void PutBackInsideTheSecondByte(HexLineEdit& editor) {
        const QString held = editor.text();
        editor.setCursorPosition(4);
        QTest::keyClicks(&editor, "dd");
        EXPECT_EQ(editor.text(), held);
        EXPECT_EQ(editor.cursorPosition(), 3) << editor.objectName().toStdString();
    }

    QTreeWidget& ActivationRequests() { return *Control<QTreeWidget>(*window, "lwActivationRequests"); }
    QTreeWidget& ActivationAnswers() { return *Control<QTreeWidget>(*window, "lwActivationAnswers"); }
    // "New", a name, and the starting request typed with its answer.
    void NewActivation(const char* name, const char* request, const char* answer) {
        Control<QAbstractButton>(*window, "cmdNewActivation")->click();
        auto& nameEditor = *Control<QLineEdit>(*window, "txtActivationName");
        nameEditor.setFocus();
        QTest::keyClicks(&nameEditor, name);
        TypeAtEnd(*Control<HexLineEdit>(*window, "txtActivationReqEditor"), request);
        Focus(ActivationAnswers());
        QTest::keyClick(&ActivationAnswers(), Qt::Key_Insert);
        TypeAtEnd(*Control<HexLineEdit>(*window, "txtActivationAnsEditor"), answer);
    }
    // A step: an unknown request with its answer dropped onto the request list.
    void DropStep(const std::string& request, const std::string& answer) {
        const int rows = ActivationRequests().topLevelItemCount();
        window->UnknownRequests().AddReported(request, {answer});
        DropOn(*ActivationRequests().viewport(), 0);
        ASSERT_TRUE(ProcessUntil([&] { return ActivationRequests().topLevelItemCount() == rows + 1; }));
        window->UnknownRequests().Clear();
    }


    // The tester asks for every edit; the log shows each answered.
    void EveryEditIsAnswered(const std::string& longAnswer) {
        logSeen = DrawnLines(*Control<QAbstractItemView>(*window, "reOriglio")).size();
        for (std::uint8_t k = 1; k <= 6; ++k) TesterSends({0x30, k});
        TesterSends({0x31, 0x01});
        TesterSends({0x31, 0x02});
        std::vector<std::string> expected;
        for (const char* k : {"1", "2", "3", "4", "5", "6"})
            for (const char* dir : {"RX: 0230", "TX: 0270"}) expected.push_back(std::string(dir) + "0" + k);
        for (const char* line : {"RX: 023101", "TX: 027101", "RX: 023102", "TX: 027102"}) expected.push_back(line);
        EXPECT_EQ(NewLogLines(expected.size()), expected);
        EXPECT_EQ(EngineAnswers("1003"), TStringList{longAnswer});
    }

    SimulationFolder example;
};

} // namespace

TEST_F(RoomForEditsTest, EditsBeyondTheLoadsRoomGoThroughAndSurviveSaveAndReload) {
    LoadExample();
    const TStoreLimits loaded = Engine()->Store().Limits();
    StartRunning();

    // An activation of five steps (room for one activation of one step), and a second one.
    ShowPage(FormPage::Activations);
    NewActivation("Pump", "3001", "7001");
    for (const char* k : {"2", "3", "4", "5", "6"}) DropStep(std::string("300") + k, std::string("700") + k);
    NewActivation("Second", "3101", "7101");
    DropStep("3102", "7102");
    EXPECT_EQ(Boxes(), std::vector<std::string>{});

    // A 40-byte answer typed on the PSI page (the load's longest was 25 bytes).
    ShowPage(FormPage::PSI);
    auto& tree = *Control<QTreeWidget>(*window, "twPSI");
    auto& editor = *Control<HexLineEdit>(*window, "txtPSIDataEditor");
    tree.setCurrentItem(tree.topLevelItem(StartRoutine)->child(1));
    Focus(tree);
    QTest::keyClick(&tree, Qt::Key_Return);
    ASSERT_TRUE(ProcessUntil([&] { return editor.hasFocus(); }));
    QTest::keyClick(&editor, Qt::Key_Insert); // insert mode: the digits go in at the end
    std::string typed;
    for (int k = 0; k < 34; ++k) typed += "a" + std::to_string(k % 10);
    TypeAtEnd(editor, typed.c_str());
    const std::string longAnswer = "5003003201f4" + typed;
    std::string shown = editor.text().toStdString();
    shown.erase(std::remove(shown.begin(), shown.end(), ' '), shown.end());
    EXPECT_EQ(shown, longAnswer) << "every key typed";
    EXPECT_EQ(Boxes(), std::vector<std::string>{});

    const TStoreLimits grown = Engine()->Store().Limits();
    EXPECT_GT(grown.ActAnsMaxCount, loaded.ActAnsMaxCount);
    EXPECT_GT(grown.ActMaxCount, loaded.ActMaxCount);
    EXPECT_GT(grown.MaxAnsLen, loaded.MaxAnsLen);
    EveryEditIsAnswered(longAnswer);

    // Saved (the PSI group is written first), loaded again: the engine answers the same.
    Action("mSaveIni")->trigger();
    Boxes();
    LoadExample();
    StartRunning();
    EveryEditIsAnswered(longAnswer);
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
}

// The example's protocol (CAN_Standard) carries 255 bytes a message. With an answer of 250 bytes,
// 20 more typed on the PSI page and in an activation's answer editor: one box each for the edit,
// the editors back to what the engine holds (255 bytes: the five bytes that fit went in) with the
// caret where the refused digits went in, and the saved file loads again with the engine
// answering what it held.
TEST_F(RoomForEditsTest, EditsBeyondWhatTheProtocolCarriesArePutBackAndSaveWritesAFileThatLoads) {
    std::string text = ReadBytes(Example());
    const std::string longAnswer = "62f1a0" + std::string(2 * 247, 'a'); // 250 bytes
    text.replace(text.find("N=4"), 3, "N=5");
    text += "\r\n[REQUEST5]\r\nR=22f1a0\r\nD=Long record\r\n\r\n[ANSWER5]\r\nA=" + longAnswer + "\r\n";
    WriteBytes(Example(), text);
    LoadExample();
    const std::string refusal = "Message: Error editing request! Overlong Answer: 256 bytes, but CAN_Standard carries "
                                "at most 255 bytes!";
    std::string twenty;
    for (int k = 0; k < 20; ++k) twenty += "b" + std::to_string(k % 10);
    const std::string taken = longAnswer + twenty.substr(0, 2 * 5); // what fits: five more bytes

    ShowPage(FormPage::PSI);
    auto& tree = *Control<QTreeWidget>(*window, "twPSI");
    auto& editor = *Control<HexLineEdit>(*window, "txtPSIDataEditor");
    tree.setCurrentItem(tree.topLevelItem(3 + 4)->child(1)); // REQUEST5's answer
    Focus(tree);
    QTest::keyClick(&tree, Qt::Key_Return);
    ASSERT_TRUE(ProcessUntil([&] { return editor.hasFocus(); }));
    QTest::keyClick(&editor, Qt::Key_Insert); // insert mode: the digits go in at the end
    TypeAtEnd(editor, twenty.c_str());
    EXPECT_EQ(Boxes(), std::vector<std::string>{refusal});
    std::string shown = editor.text().toStdString();
    shown.erase(std::remove(shown.begin(), shown.end(), ' '), shown.end());
    EXPECT_EQ(shown, taken);
    EXPECT_EQ(EngineAnswers("22f1a0"), TStringList{taken});
    PutBackInsideTheSecondByte(editor);

    // An activation's answer: the same bound, the same one box.
    ShowPage(FormPage::Activations);
    NewActivation("Long", "3001", "7001");
    auto& answerEditor = *Control<HexLineEdit>(*window, "txtActivationAnsEditor");
    TypeAtEnd(answerEditor, (std::string(2 * 254, 'c')).c_str()); // 7001 and 254 bytes more: 256
    EXPECT_EQ(Boxes(), std::vector<std::string>{"Message: udActivationChanging error: Overlong Answer: 256 bytes, "
                                                "but CAN_Standard carries at most 255 bytes!"});
    shown = answerEditor.text().toStdString();
    shown.erase(std::remove(shown.begin(), shown.end(), ' '), shown.end());
    EXPECT_EQ(shown, "7001" + std::string(2 * 253, 'c'));
    PutBackInsideTheSecondByte(answerEditor);

    // Saved and loaded again: no box, and the engine answers what it held.
    Action("mSaveIni")->trigger();
    EXPECT_EQ(Boxes(), std::vector<std::string>{});
    LoadExample();
    EXPECT_EQ(EngineAnswers("22f1a0"), TStringList{taken});
    EXPECT_EQ(EngineAnswers("3001"), TStringList{"7001" + std::string(2 * 253, 'c')});
}
