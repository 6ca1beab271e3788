// TConfig against real widgets (offscreen) and real files in a temporary folder.
#include "common/ConfigForm.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <utility>
#include <vector>

using namespace cw;

namespace {

// One QApplication serves every test in this binary. It is created before the first test and
// destroyed after the last. argc and argv are static because QApplication needs them to stay valid
// for as long as it exists.
class QtApp : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "test_configform";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QApplication> app_;
};
// Registered during static initialisation, so the environment is in place before RUN_ALL_TESTS;
// gtest takes ownership of the pointer.
[[maybe_unused]] const auto* const kQtApp = ::testing::AddGlobalTestEnvironment(new QtApp);

using Pairs = std::vector<std::pair<QString, QString>>;

// Adds the pairs in order. The order matters, because AddItem replaces the first line with a
// matching key and Lines() keeps the insertion order.
void Fill(TConfig& config, const Pairs& pairs) {
    for (const auto& [key, value] : pairs) config.AddItem(key, value);
}

// The widget is owned by its parent, so it is freed along with the window. Its object name is the
// key that TConfig reads and writes.
template <typename W>
W* Named(QWidget* parent, const char* name) {
    auto* w = new W(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A marker text instead of empty bytes, so that a file that cannot be opened never equals an
// expected empty file.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<cannot open>";
    return file.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Counts a radio button's click handler the way the windows connect it: toggled, acting only
// when the button becomes checked.
struct ClickCounter {
    // Counts only toggled(true). The toggled(false) that a sibling emits when it is unchecked
    // counts nothing, just as a click handler would ignore it.
    explicit ClickCounter(QRadioButton* radio) {
        QObject::connect(radio, &QRadioButton::toggled, [this](bool checked) { clicks += checked ? 1 : 0; });
    }
    int clicks = 0;
};

}  // namespace

// A TConfig built with an owner is its own top-level window, and showing the owner does not show
// it.
TEST(ConfigForm, IsAHiddenWindowNamedConfig) {
    QWidget owner;
    TConfig config(&owner);
    owner.show();
    EXPECT_EQ(config.objectName(), "Config");
    EXPECT_EQ(config.windowTitle(), "Config");
    EXPECT_TRUE(config.isWindow());
    EXPECT_FALSE(config.isVisible());
    EXPECT_TRUE(config.Lines().isEmpty());
}

// Spin box and slider values are held within the control's range, and the change handler runs
// only when the value changes.
TEST(ConfigFormValue, RangedControlsHoldValueAndSignalOnlyOnChange) {
    // Spin boxes and sliders go through the same GetValue. The control kind only selects which
    // widget and which valueChanged signal are checked.
    enum Kind { Spin, Slider };
    struct Case {
        const char* what;
        Kind kind;
        int min, max, start;
        // nullptr adds no line at all, which is not the same as a line with an empty value.
        const char* stored;  // nullptr: key missing
        int expected;
        // The expected number of valueChanged emissions during the restore. For example, a slider
        // with range 5 to 50 standing at 50, given "60", is clamped to 50 and emits nothing.
        int changes;
    } cases[] = {
        {"slider above range", Slider, 5, 50, 10, "60", 50, 1},
        {"slider already at the limit", Slider, 5, 50, 50, "60", 50, 0},
        {"slider below range", Slider, 5, 50, 10, "3", 5, 1},
        {"slider same value", Slider, 5, 50, 10, "10", 10, 0},
        {"slider key missing", Slider, 5, 50, 10, nullptr, 10, 0},
        {"spin leading blanks", Spin, 1, 99, 12, "  20", 20, 1},
        {"spin hexadecimal, as the run time reads it", Spin, 1, 99, 12, "$1F", 31, 1},
        {"spin below range", Spin, 1, 99, 12, "-7", 1, 1},
        {"spin same value", Spin, 1, 99, 12, "12", 12, 0},
        {"spin with the whole range", Spin, INT_MIN, INT_MAX, 0, "-5000000", -5000000, 1},
    };
    // A fresh window and config for each case, so no line or widget state leaks between cases.
    for (const Case& c : cases) {
        QWidget window;
        TConfig config;
        if (c.stored) config.AddItem("ctl", c.stored);
        QWidget* control = nullptr;
        std::unique_ptr<QSignalSpy> spy;
        if (c.kind == Spin) {
            auto* spin = Named<QSpinBox>(&window, "ctl");
            spin->setRange(c.min, c.max);
            spin->setValue(c.start);
            // The spy is made after the start value is set, so it counts only what the restore
            // emits.
            spy = std::make_unique<QSignalSpy>(spin, &QSpinBox::valueChanged);
            control = spin;
        } else {
            auto* slider = Named<QSlider>(&window, "ctl");
            slider->setRange(c.min, c.max);
            slider->setValue(c.start);
            spy = std::make_unique<QSignalSpy>(slider, &QSlider::valueChanged);
            control = slider;
        }
        config.GetValue(control);
        const int value = c.kind == Spin ? static_cast<QSpinBox*>(control)->value()
                                         : static_cast<QSlider*>(control)->value();
        EXPECT_EQ(value, c.expected) << c.what;
        EXPECT_EQ(spy->count(), c.changes) << c.what;
    }
}

// Only exactly "1" turns a check box or a checkable tool button on.
TEST(ConfigFormValue, OnlyExactlyOneTurnsOn) {
    // Any stored text except exactly "1" turns the control off, including " 1", "01", "true" and
    // "yes".
    struct Case {
        bool start;
        const char* stored;
        bool expected;
    } cases[] = {
        {false, "1", true}, {true, "1", true},    {true, "0", false},  {true, "yes", false},
        {true, "1 ", false}, {true, " 1", false}, {true, "01", false}, {true, "true", false},
    };
    for (const Case& c : cases) {
        QWidget window;
        TConfig config;
        Fill(config, {{"cbBox", c.stored}, {"sbButton", c.stored}});
        auto* box = Named<QCheckBox>(&window, "cbBox");
        auto* button = Named<QToolButton>(&window, "sbButton");
        button->setCheckable(true);
        box->setChecked(c.start);
        button->setChecked(c.start);
        // Made after the start state is set: a restore toggles the box once if the state changes
        // and not at all otherwise.
        QSignalSpy boxToggles(box, &QCheckBox::toggled);
        config.GetValue(box);
        config.GetValue(button);
        EXPECT_EQ(box->isChecked(), c.expected) << c.stored;
        EXPECT_EQ(button->isChecked(), c.expected) << c.stored;
        EXPECT_EQ(boxToggles.count(), c.start != c.expected ? 1 : 0) << c.stored;
    }
}

// Three radio buttons share one parent, so Qt's auto-exclusivity groups them. Each button has its
// own counter, so a test can tell which handler ran.
class RadioRestore : public ::testing::Test {
protected:
    RadioRestore() {
        for (const char* name : {"rbOne", "rbTwo", "rbThree"}) radios.push_back(Named<QRadioButton>(&window, name));
        for (QRadioButton* radio : radios) counters.push_back(std::make_unique<ClickCounter>(radio));
    }
    std::vector<bool> States() const {
        std::vector<bool> states;
        for (QRadioButton* radio : radios) states.push_back(radio->isChecked());
        return states;
    }
    int Clicks() const {
        int sum = 0;
        for (const auto& counter : counters) sum += counter->clicks;
        return sum;
    }

    QWidget window;
    TConfig config;
    std::vector<QRadioButton*> radios;
    std::vector<std::unique_ptr<ClickCounter>> counters;
};

// The setup's own check of rbOne is not counted. Restoring "1" into rbTwo unchecks rbOne through
// exclusivity, but only rbTwo's handler runs.
TEST_F(RadioRestore, OneChecksTheButtonOnceAndUnchecksItsSiblings) {
    radios[0]->setChecked(true);
    counters[0]->clicks = 0;
    config.AddItem("rbTwo", "1");
    config.GetValue(radios[1]);
    EXPECT_EQ(States(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(counters[1]->clicks, 1);
    EXPECT_EQ(Clicks(), 1);

    config.GetValue(radios[1]);  // already checked: nothing runs
    EXPECT_EQ(Clicks(), 1);
}

// Qt will not normally uncheck the only checked button of an auto-exclusive set. Here "0" still
// unchecks it, no handler runs, and auto-exclusivity is on again afterwards.
TEST_F(RadioRestore, ZeroUnchecksACheckedButtonAndRunsNothing) {
    radios[0]->setChecked(true);
    counters[0]->clicks = 0;
    config.AddItem("rbOne", "0");
    config.GetValue(radios[0]);
    EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(Clicks(), 0);
    EXPECT_TRUE(radios[0]->autoExclusive());  // the exclusivity comes back

    // A user click still checks exactly one button, which shows that the exclusivity was put back
    // in working order.
    radios[2]->click();  // and still works for the user
    EXPECT_EQ(States(), (std::vector<bool>{false, false, true}));
}

// Any value other than "1" (here "x") unchecks the button even inside an exclusive QButtonGroup,
// and the group keeps its exclusive setting.
TEST_F(RadioRestore, ZeroUnchecksInsideAnExclusiveGroup) {
    QButtonGroup group;
    for (QRadioButton* radio : radios) group.addButton(radio);
    radios[1]->setChecked(true);
    config.AddItem("rbTwo", "x");
    config.GetValue(radios[1]);
    EXPECT_EQ(States(), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(group.exclusive());
}

// With auto-exclusivity off, two buttons can be checked at once. Restoring "1" into rbTwo then
// unchecks both siblings by itself.
TEST_F(RadioRestore, SiblingsAreUncheckedWithoutQtExclusivity) {
    for (QRadioButton* radio : radios) radio->setAutoExclusive(false);
    radios[0]->setChecked(true);
    radios[2]->setChecked(true);
    config.AddItem("rbTwo", "1");
    config.GetValue(radios[1]);
    EXPECT_EQ(States(), (std::vector<bool>{false, true, false}));
}

// The four buttons cover a button that is not checkable, two buttons in an exclusive group, and a
// checkable button on its own.
TEST(ConfigFormValue, SpeedButtons) {
    QWidget window;
    TConfig config;
    Fill(config, {{"sbPlain", "1"}, {"sbLeft", "0"}, {"sbRight", "1"}, {"sbFree", "0"}});
    auto* plain = Named<QToolButton>(&window, "sbPlain");  // not checkable: never stays down
    auto* left = Named<QToolButton>(&window, "sbLeft");
    auto* right = Named<QToolButton>(&window, "sbRight");
    auto* loose = Named<QToolButton>(&window, "sbFree");  // checkable alone: may go up
    QButtonGroup exclusive;
    for (QToolButton* b : {left, right, loose}) b->setCheckable(true);
    exclusive.addButton(left);
    exclusive.addButton(right);
    left->setChecked(true);
    loose->setChecked(true);

    // A button that is not checkable ignores "1": it is neither checked nor held down, and it is
    // stored back as "0".
    config.GetValue(plain);
    // "0" leaves the checked button of an exclusive QButtonGroup down, unlike the radio case
    // above. Only checking its partner moves the selection.
    config.GetValue(left);
    EXPECT_FALSE(plain->isChecked());
    EXPECT_FALSE(plain->isDown());
    EXPECT_TRUE(left->isChecked()) << "the down button of an exclusive group stays down";

    // Restoring "1" into right unchecks left through the group; the loose button accepts "0" and
    // goes up.
    config.GetValue(right);
    config.GetValue(loose);
    EXPECT_TRUE(right->isChecked());
    EXPECT_FALSE(left->isChecked());
    EXPECT_FALSE(loose->isChecked());

    config.StoreValue(plain);
    config.StoreValue(right);
    EXPECT_EQ(config.Value("sbPlain"), "0");
    EXPECT_EQ(config.Value("sbRight"), "1");
}

// An index outside 0 to count-1 leaves no selection, and -1 is then stored back. With two items,
// "2", "-1" and "99" all give -1.
TEST(ConfigFormValue, ComboIndex) {
    struct Case {
        const char* stored;
        int expected;
    } cases[] = {{"1", 1}, {"0", 0}, {"2", -1}, {"-1", -1}, {"99", -1}};
    for (const Case& c : cases) {
        QWidget window;
        TConfig config;
        config.AddItem("cbMode", c.stored);
        auto* combo = Named<QComboBox>(&window, "cbMode");
        combo->addItems({"a", "b"});
        config.GetValue(combo);
        EXPECT_EQ(combo->currentIndex(), c.expected) << c.stored;
        config.StoreValue(combo);
        EXPECT_EQ(config.Value("cbMode"), QString::number(c.expected)) << c.stored;
    }
}

// Items come from "cb.1", "cb.2" and so on up to the first missing number, so "cb.4" is never read
// after a gap at 3. "cb.0" holds the text. Restoring appends items, so restoring twice lists
// everything twice.
TEST(ConfigFormText, ComboItemsAndText) {
    struct Case {
        const char* what;
        bool editable;
        Pairs lines;
        int restores;
        QStringList items;
        // An editable box keeps the stored text as spelt ("HOST") and appends it as an item only
        // when no item matches, ignoring case. A fixed list selects the matching item in the
        // item's own spelling ("b"), or appends the text and selects it.
        QString text;
    } cases[] = {
        {"items up to the first gap", true, {{"cb.1", "a"}, {"cb.2", "b"}, {"cb.4", "d"}}, 1, {"a", "b"}, ""},
        {"restoring twice lists twice", true, {{"cb.1", "a"}, {"cb.2", "b"}}, 2, {"a", "b", "a", "b"}, ""},
        {"text among the items, other case", true, {{"cb.1", "host"}, {"cb.0", "HOST"}}, 1, {"host"}, "HOST"},
        {"text not among the items", true, {{"cb.1", "a"}, {"cb.0", "c"}}, 1, {"a", "c"}, "c"},
        {"text without items", true, {{"cb.0", "c"}}, 1, {"c"}, "c"},
        {"fixed list selects the text", false, {{"cb.1", "a"}, {"cb.2", "b"}, {"cb.0", "B"}}, 1, {"a", "b"}, "b"},
        {"fixed list, no text", false, {{"cb.1", "a"}, {"cb.2", "b"}}, 1, {"a", "b"}, ""},
        {"fixed list, new text", false, {{"cb.1", "a"}, {"cb.0", "z"}}, 1, {"a", "z"}, "z"},
    };
    for (const Case& c : cases) {
        QWidget window;
        TConfig config;
        Fill(config, c.lines);
        auto* combo = Named<QComboBox>(&window, "cb");
        combo->setEditable(c.editable);
        // Restores run back to back on one combo, which is how the duplicate listing arises.
        for (int i = 0; i < c.restores; ++i) config.GetText(combo);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
        EXPECT_EQ(items, c.items) << c.what;
        EXPECT_EQ(combo->currentText(), c.text) << c.what;
    }
}

// Existing items stay and the new ones are appended: old, new, then typed, for a count of 3. The
// current index stays 0 while the edit text shows "typed".
TEST(ConfigFormText, EditableComboKeepsItsItemsAndSelection) {
    QWidget window;
    TConfig config;
    Fill(config, {{"cbRemote.1", "new"}, {"cbRemote.0", "typed"}});
    auto* combo = Named<QComboBox>(&window, "cbRemote");
    combo->setEditable(true);
    combo->addItem("old");
    combo->setCurrentIndex(0);
    config.GetText(combo);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "old");
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->currentText(), "typed");

    // With no "cbRemote.0" line the text is emptied rather than left as it was.
    TConfig empty;
    empty.GetText(combo);
    EXPECT_EQ(combo->currentText(), "") << "a missing text empties the box";
}

// The items are written as ".1", ".2" after the lines already held, and the text last as ".0". A
// stale ".3" is neither removed nor rewritten.
TEST(ConfigFormText, ComboStoresItemsThenText) {
    QWidget window;
    TConfig config;
    config.AddItem("cbRemote.3", "stale");
    auto* combo = Named<QComboBox>(&window, "cbRemote");
    combo->setEditable(true);
    combo->addItems({"one.example", "two.example"});
    combo->setEditText("typed.example");
    config.StoreText(combo);
    EXPECT_EQ(config.Lines(), (QStringList{"cbRemote.3=stale", "cbRemote.1=one.example",
                                           "cbRemote.2=two.example", "cbRemote.0=typed.example"}));

    // A fixed list stores the text of its current item under ".0".
    auto* fixed = Named<QComboBox>(&window, "cbFixed");
    fixed->addItems({"x", "y"});
    fixed->setCurrentIndex(1);
    config.StoreText(fixed);
    EXPECT_EQ(config.Value("cbFixed.0"), "y");
}

// For texts, a missing key empties the widget instead of keeping its default. The key ends at the
// first "=", so "a=b=c" comes back whole.
TEST(ConfigFormText, EditsAndLabels) {
    QWidget window;
    TConfig config;
    Fill(config, {{"eCall", "OLD"}, {"lStatus", "a=b=c"}});
    auto* edit = Named<QLineEdit>(&window, "eCall");
    auto* label = Named<QLabel>(&window, "lStatus");
    auto* missing = Named<QLineEdit>(&window, "eMissing");
    missing->setText("default");

    config.GetText(edit);
    config.GetText(label);
    config.GetText(missing);
    EXPECT_EQ(edit->text(), "OLD");
    EXPECT_EQ(label->text(), "a=b=c");
    EXPECT_EQ(missing->text(), "");

    // A text the user emptied is stored empty, in its line's place, and comes back empty.
    edit->clear();
    config.StoreText(edit);
    EXPECT_EQ(config.Lines().first(), "eCall=");
    edit->setText("typed meanwhile");
    config.GetText(edit);
    EXPECT_EQ(edit->text(), "");

    edit->setText("G4XYZ");
    config.StoreText(edit);
    EXPECT_EQ(config.Lines().first(), "eCall=G4XYZ");
}

// Each widget stores HEIGHT, WIDTH, LEFT and TOP in that order. A negative left on a top-level
// window is kept, and a child's place is relative to its parent.
TEST(ConfigFormPosition, StoreThenRestoreGivesTheSamePlace) {
    QWidget source;
    source.setObjectName("SettingsForm");
    source.setGeometry(-20, 30, 412, 287);
    QWidget child(&source);
    child.setObjectName("pPanel");
    child.setGeometry(7, 9, 100, 40);

    TConfig config;
    config.StorePosition(&source);
    config.StorePosition(&child);
    EXPECT_EQ(config.Lines(),
              (QStringList{"SettingsForm_POS_HEIGHT=287", "SettingsForm_POS_WIDTH=412", "SettingsForm_POS_LEFT=-20",
                           "SettingsForm_POS_TOP=30", "pPanel_POS_HEIGHT=40", "pPanel_POS_WIDTH=100",
                           "pPanel_POS_LEFT=7", "pPanel_POS_TOP=9"}));

    QWidget target;
    target.setObjectName("SettingsForm");
    QWidget targetChild(&target);
    targetChild.setObjectName("pPanel");
    config.GetPosition(&target);
    config.GetPosition(&targetChild);
    // A top-level window is compared by x and y, which include any frame, while the child is
    // compared by geometry().
    EXPECT_EQ(QRect(target.x(), target.y(), target.width(), target.height()), QRect(-20, 30, 412, 287));
    EXPECT_EQ(targetChild.geometry(), QRect(7, 9, 100, 40));
}

// Only LEFT has a line here; the other three measures keep the values they had.
TEST(ConfigFormPosition, OnlyKeysWithAValueAreRestored) {
    QWidget w;
    w.setObjectName("Status");
    w.setGeometry(10, 20, 300, 200);
    TConfig config;
    config.AddItem("Status_POS_LEFT", "55");
    config.GetPosition(&w);
    EXPECT_EQ(QRect(w.x(), w.y(), w.width(), w.height()), QRect(55, 20, 300, 200));
}

// Stores CHARSET (1 by default), HEIGHT as the negative pixel height, NAME and SIZE in points. For
// example, 13 points at 96 dpi gives qRound(13 × 96 / 72) = 17, stored as -17.
TEST(ConfigFormFont, StoreThenRestore) {
    QTextEdit source;
    source.setObjectName("MorsePad");
    QFont font("Courier New");
    font.setPointSize(13);
    source.setFont(font);

    TConfig config;
    config.StoreFont(&source);
    const int pixels = qRound(13 * source.logicalDpiY() / 72.0);
    EXPECT_EQ(config.Lines(), (QStringList{"MorsePad_FONT_CHARSET=1",
                                           "MorsePad_FONT_HEIGHT=" + QString::number(-pixels),
                                           "MorsePad_FONT_NAME=Courier New", "MorsePad_FONT_SIZE=13"}));

    QTextEdit target;
    target.setObjectName("MorsePad");
    config.GetFont(&target);
    EXPECT_EQ(target.font().family(), "Courier New");
    EXPECT_EQ(target.font().pointSize(), 13);
    // The restored font must also reach the document's default font, not just the widget.
    EXPECT_EQ(target.document()->defaultFont().pointSize(), 13);
}

// When both HEIGHT and SIZE are present, SIZE is applied last and decides: 9 points, so the pixel
// size reads -1. HEIGHT -20 alone gives a pixel size of 20. A restored CHARSET is kept and stored
// back.
TEST(ConfigFormFont, SizeDecidesAndCharsetIsKept) {
    struct Case {
        const char* what;
        Pairs lines;
        int pointSize;  // -1: pixel-sized
        int pixelSize;  // -1: point-sized
        const char* charsetStoredBack;
    } cases[] = {
        {"size set last decides", {{"p_FONT_HEIGHT", "-40"}, {"p_FONT_SIZE", "9"}}, 9, -1, "1"},
        {"height alone sets pixels", {{"p_FONT_HEIGHT", "-20"}}, -1, 20, "1"},
        {"charset comes back", {{"p_FONT_CHARSET", "238"}, {"p_FONT_SIZE", "11"}}, 11, -1, "238"},
    };
    for (const Case& c : cases) {
        QTextEdit edit;
        edit.setObjectName("p");
        TConfig config;
        Fill(config, c.lines);
        config.GetFont(&edit);
        EXPECT_EQ(edit.font().pointSize(), c.pointSize) << c.what;
        EXPECT_EQ(edit.font().pixelSize(), c.pixelSize) << c.what;
        TConfig stored;
        stored.StoreFont(&edit);
        EXPECT_EQ(stored.Value("p_FONT_CHARSET"), c.charsetStoredBack) << c.what;
    }
}

// A value that does not convert stops the restore there: what came before keeps its new value,
// what comes after is not touched.
TEST(ConfigFormErrors, ConversionErrorStopsTheRestoreWhereItHappens) {
    QWidget window;
    TConfig config;
    Fill(config, {{"seFirst", "7"}, {"tbSpeed", "fast"}, {"seLast", "9"}});
    auto* first = Named<QSpinBox>(&window, "seFirst");
    auto* speed = Named<QSlider>(&window, "tbSpeed");
    auto* last = Named<QSpinBox>(&window, "seLast");
    speed->setValue(12);
    // All three calls sit in one block. The throw from tbSpeed skips seLast, which keeps
    // QSpinBox's default of 0, while seFirst already holds 7.
    EXPECT_THROW(
        {
            config.GetValue(first);
            config.GetValue(speed);
            config.GetValue(last);
        },
        ConfigConversionError);
    EXPECT_EQ(first->value(), 7);
    EXPECT_EQ(speed->value(), 12);
    EXPECT_EQ(last->value(), 0);
}

// "1F" has no "$", so it is not an integer for any of these keys. Each restore must throw for its
// own key.
TEST(ConfigFormErrors, EveryIntegerKeyChecks) {
    QWidget window;
    auto* combo = Named<QComboBox>(&window, "cb");
    auto* check = Named<QCheckBox>(&window, "chk");
    QTextEdit edit;
    edit.setObjectName("pad");
    struct Case {
        const char* key;
        std::function<void(TConfig&)> restore;
    } cases[] = {
        {"cb", [&](TConfig& c) { c.GetValue(combo); }},
        {"pad_POS_TOP", [&](TConfig& c) { c.GetPosition(&edit); }},
        {"pad_FONT_CHARSET", [&](TConfig& c) { c.GetFont(&edit); }},
        {"pad_FONT_HEIGHT", [&](TConfig& c) { c.GetFont(&edit); }},
        {"pad_FONT_SIZE", [&](TConfig& c) { c.GetFont(&edit); }},
    };
    for (const Case& c : cases) {
        TConfig config;
        config.AddItem(c.key, "1F");
        EXPECT_THROW(c.restore(config), ConfigConversionError) << c.key;
    }
    // Check-box states are compared as words, so "checked" throws nothing and, not being "1",
    // turns the box off.
    TConfig words;
    words.AddItem("chk", "checked");  // states are words, not numbers: no error
    EXPECT_NO_THROW(words.GetValue(check));
    EXPECT_FALSE(check->isChecked());
}

// A place or font is four values: one that does not convert leaves only its own measure as it
// was, the three others are restored, and the failure is still reported.
TEST(ConfigFormErrors, AnUnreadableMeasureLeavesTheOtherThreeRestored) {
    // Each pass damages one of the four measures. Indexes 0 to 3 stand for HEIGHT, WIDTH, LEFT and
    // TOP; only the damaged one keeps its design value.
    const Pairs place = {{"w_POS_HEIGHT", "210"}, {"w_POS_WIDTH", "320"}, {"w_POS_LEFT", "30"}, {"w_POS_TOP", "40"}};
    const QRect design(5, 6, 100, 80);
    for (std::size_t damaged = 0; damaged < place.size(); ++damaged) {
        Pairs lines = place;
        lines[damaged].second = "abc";
        TConfig config;
        Fill(config, lines);
        QWidget window;
        window.setObjectName("w");
        window.setGeometry(design);
        EXPECT_THROW(config.GetPosition(&window), ConfigConversionError) << lines[damaged].first.toStdString();
        const QRect expected(damaged == 2 ? design.x() : 30, damaged == 3 ? design.y() : 40,
                             damaged == 1 ? design.width() : 320, damaged == 0 ? design.height() : 210);
        EXPECT_EQ(QRect(window.x(), window.y(), window.width(), window.height()), expected) << lines[damaged].first.toStdString();
    }

    // A damaged CHARSET is stored back as the default "1" while size 11 still wins. A damaged
    // HEIGHT still leaves size 11. A damaged SIZE lets HEIGHT -20 give 20 pixels. The family is
    // restored every time.
    struct FontCase {
        const char* damaged;
        int pointSize;
        int pixelSize;
        const char* charsetStoredBack;
    } fonts[] = {
        {"p_FONT_CHARSET", 11, -1, "1"},
        {"p_FONT_HEIGHT", 11, -1, "238"},
        {"p_FONT_SIZE", -1, 20, "238"},
    };
    for (const FontCase& c : fonts) {
        Pairs lines = {{"p_FONT_CHARSET", "238"}, {"p_FONT_HEIGHT", "-20"}, {"p_FONT_NAME", "Courier New"},
                       {"p_FONT_SIZE", "11"}};
        for (auto& line : lines)
            if (line.first == c.damaged)
                line.second = "abc";
        TConfig config;
        Fill(config, lines);
        QTextEdit edit;
        edit.setObjectName("p");
        EXPECT_THROW(config.GetFont(&edit), ConfigConversionError) << c.damaged;
        EXPECT_EQ(edit.font().family(), "Courier New") << c.damaged;
        EXPECT_EQ(edit.font().pointSize(), c.pointSize) << c.damaged;
        EXPECT_EQ(edit.font().pixelSize(), c.pixelSize) << c.damaged;
        TConfig stored;
        stored.StoreFont(&edit);
        EXPECT_EQ(stored.Value("p_FONT_CHARSET"), c.charsetStoredBack) << c.damaged;
    }
}

// A control without a name, a class TConfig does not handle, and nullptr each add no line.
TEST(ConfigFormErrors, UnhandledClassesAndUnnamedControlsAreLeftAlone) {
    QWidget window;
    TConfig config;
    auto* unnamed = new QSpinBox(&window);
    auto* other = Named<QWidget>(&window, "plain");
    config.StoreValue(unnamed);
    config.StoreValue(other);
    config.StoreText(other);
    config.StoreValue(nullptr);
    EXPECT_TRUE(config.Lines().isEmpty());
}

// Each test gets its own temporary folder, which is removed with the fixture.
class ConfigFile : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// ü is written as its single Latin-1 byte. No lines give a zero-byte file.
TEST_F(ConfigFile, WritesLinesWithCrLfByteForByte) {
    TConfig config;
    config.AddItem("eCall", "G4XYZ");
    config.AddItem("ePath", QString::fromLatin1("C:\\M\xFCll\\MORSE.LIB"));
    config.SaveConfig(Path("DALVO.CFG"));
    EXPECT_EQ(ReadFile(Path("DALVO.CFG")), QByteArray("eCall=G4XYZ\r\nePath=C:\\M\xFCll\\MORSE.LIB\r\n"));

    TConfig empty;
    empty.SaveConfig(Path("empty.CFG"));
    EXPECT_EQ(ReadFile(Path("empty.CFG")), QByteArray());
}

// The last line gains a CR LF, while lines without "=" and a second line of one key pass through
// unchanged.
TEST_F(ConfigFile, LoadsAndWritesBackUnchanged) {
    struct Case {
        const char* what;
        QByteArray file;
        QByteArray written;
    } cases[] = {
        {"last line without line end", "a=1\r\nb=\xE9", "a=1\r\nb=\xE9\r\n"},
        {"lines without =", "just words\r\nmore words\r\n", "just words\r\nmore words\r\n"},
        {"two lines of one key", "k=1\r\nK=2\r\n", "k=1\r\nK=2\r\n"},
    };
    for (const Case& c : cases) {
        WriteFile(Path("in.CFG"), c.file);
        TConfig config;
        config.LoadConfig(Path("in.CFG"));
        config.SaveConfig(Path("out.CFG"));
        EXPECT_EQ(ReadFile(Path("out.CFG")), c.written) << c.what;
    }

    // in.CFG now holds the last case, so "k" gives the first of the two lines, "1". There is no
    // "b" line in it, so "b" gives an empty value.
    TConfig config;
    config.LoadConfig(Path("in.CFG"));
    EXPECT_EQ(config.Value("k"), "1");
    EXPECT_EQ(config.Value(QString::fromLatin1("b")), "");
    WriteFile(Path("latin.CFG"), "b=\xE9\xFF");
    // Bytes are read as Latin-1, and loading a file replaces every line held before.
    config.LoadConfig(Path("latin.CFG"));
    EXPECT_EQ(config.Value("b"), QString::fromLatin1("\xE9\xFF"));
    EXPECT_EQ(config.Lines().size(), 1) << "loading drops the lines held before";
}

// Neither line has an "=", so no key matches: the edit is emptied as for any missing text, and the
// check box keeps its state.
TEST_F(ConfigFile, KeylessFileRestoresNothing) {
    WriteFile(Path("x.CFG"), "eCall G4XYZ\r\ncbBox\r\n");
    TConfig config;
    config.LoadConfig(Path("x.CFG"));
    QWidget window;
    auto* edit = Named<QLineEdit>(&window, "eCall G4XYZ");
    auto* box = Named<QCheckBox>(&window, "cbBox");
    box->setChecked(true);
    config.GetText(edit);
    config.GetValue(box);
    EXPECT_EQ(edit->text(), "");
    EXPECT_TRUE(box->isChecked());
}

// Both a missing file and a folder at the path throw ConfigFileError, and the lines held before
// are kept.
TEST_F(ConfigFile, LoadFailureKeepsTheLines) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    for (const QString& path : {Path("missing.CFG"), Path("folder")}) {
        TConfig config;
        config.AddItem("k", "v");
        EXPECT_THROW(config.LoadConfig(path), ConfigFileError) << path.toStdString();
        EXPECT_EQ(config.Lines(), QStringList{"k=v"});
    }
}

// A shorter save leaves none of the old 500 bytes behind.
TEST_F(ConfigFile, SaveReplacesALongerFileWhole) {
    WriteFile(Path("DALVO.CFG"), QByteArray(500, 'x'));
    TConfig config;
    config.AddItem("a", "1");
    config.SaveConfig(Path("DALVO.CFG"));
    EXPECT_EQ(ReadFile(Path("DALVO.CFG")), "a=1\r\n");
}

// Both a missing folder and a folder at the file's path throw, and the folder is still there
// afterwards.
TEST_F(ConfigFile, FailedSaveThrowsAndKeepsTheOldFile) {
    ASSERT_TRUE(QDir(dir.path()).mkdir("is-a-folder"));
    TConfig config;
    config.AddItem("a", "1");
    for (const QString& path : {Path("no-such-folder/DALVO.CFG"), Path("is-a-folder")})
        EXPECT_THROW(config.SaveConfig(path), ConfigFileError) << path.toStdString();
    EXPECT_TRUE(QFileInfo(Path("is-a-folder")).isDir());
}

// The write itself fails part way (the file-size limit holds for root as well): the old file
// keeps every setting and no temporary file is left behind.
TEST_F(ConfigFile, WriteFailingPartWayKeepsTheOldFile) {
    const QByteArray old = "eCall=G4XYZ\r\ntbSpeed=12\r\n";
    WriteFile(Path("DALVO.CFG"), old);
    TConfig config;
    config.LoadConfig(Path("DALVO.CFG"));
    // A 4096-character value pushes the file past the 1024-byte limit set below.
    config.AddItem("eComment", QString(4096, 'c'));

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, going over the limit makes the write fail with an error instead of
    // ending the process.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    bool threw = false;
    try {
        config.SaveConfig(Path("DALVO.CFG"));
    } catch (const ConfigFileError&) {
        threw = true;
    }
    // The limit and the handler are restored before any expectation is checked, so later tests run
    // without them.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_TRUE(threw);
    EXPECT_EQ(ReadFile(Path("DALVO.CFG")), old);
    // Only DALVO.CFG is left in the folder, so the failed save left no other file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"DALVO.CFG"});
}

// Every kind of control goes through the file and comes back into fresh widgets.
TEST_F(ConfigFile, RoundTripOfEveryControlKind) {
    // The keys are the object names, not the member names; seChannel, for example, is stored as
    // "sbChannel". sbUp and sbDown share one exclusive group.
    struct Window {
        Window() {
            form.setObjectName("SettingsForm");
            seChannel = Named<QSpinBox>(&form, "sbChannel");
            seChannel->setRange(1, 65535);
            cbBox = Named<QCheckBox>(&form, "rbAutoTranslation");
            cbRemote = Named<QComboBox>(&form, "cbRemote");
            cbRemote->setEditable(true);
            cbMode = Named<QComboBox>(&form, "cbMode");
            tbSpeed = Named<QSlider>(&form, "tbSpeed");
            tbSpeed->setRange(5, 50);
            rbA = Named<QRadioButton>(&form, "rbReset");
            rbB = Named<QRadioButton>(&form, "rbLoop");
            sbUp = Named<QToolButton>(&form, "sbUp");
            sbDown = Named<QToolButton>(&form, "sbDown");
            for (QToolButton* b : {sbUp, sbDown}) {
                b->setCheckable(true);
                group.addButton(b);
            }
            eCall = Named<QLineEdit>(&form, "eCall");
            lStatus = Named<QLabel>(&form, "lStatus");
            MorsePad = Named<QTextEdit>(&form, "MorsePad");
        }
        void Store(TConfig& c) {
            for (QWidget* w : std::initializer_list<QWidget*>{seChannel, cbBox, cbMode, tbSpeed, rbA, rbB, sbUp,
                                                              sbDown})
                c.StoreValue(w);
            // cbMode is stored twice: its index under "cbMode", and its items and text under
            // "cbMode.N".
            for (QWidget* w : std::initializer_list<QWidget*>{cbRemote, cbMode, eCall, lStatus}) c.StoreText(w);
            c.StoreFont(MorsePad);
            c.StorePosition(&form);
        }
        void Restore(TConfig& c) {
            // Texts are restored before values, so cbMode has its items when GetValue sets index
            // 2. On an empty combo that index would give -1.
            for (QWidget* w : std::initializer_list<QWidget*>{cbRemote, cbMode, eCall, lStatus}) c.GetText(w);
            for (QWidget* w : std::initializer_list<QWidget*>{seChannel, cbBox, cbMode, tbSpeed, rbA, rbB, sbUp,
                                                              sbDown})
                c.GetValue(w);
            c.GetFont(MorsePad);
            c.GetPosition(&form);
        }
        QWidget form;
        QButtonGroup group;
        QSpinBox* seChannel;
        QCheckBox* cbBox;
        QComboBox* cbRemote;
        QComboBox* cbMode;
        QSlider* tbSpeed;
        QRadioButton* rbA;
        QRadioButton* rbB;
        QToolButton* sbUp;
        QToolButton* sbDown;
        QLineEdit* eCall;
        QLabel* lStatus;
        QTextEdit* MorsePad;
    };

    Window source;
    source.seChannel->setValue(1234);
    source.cbBox->setChecked(true);
    source.cbRemote->addItems({"one.example", "two.example"});
    source.cbRemote->setEditText("TWO.EXAMPLE");
    source.cbMode->addItems({"Straight", "Iambic A", "Iambic B"});
    source.cbMode->setCurrentIndex(2);
    source.tbSpeed->setValue(27);
    source.rbB->setChecked(true);
    source.sbDown->setChecked(true);
    source.eCall->setText(QString::fromLatin1("G4XYZ \xC5"));
    source.lStatus->setText("QRV");
    QFont font("DejaVu Sans Mono");
    font.setPointSize(15);
    source.MorsePad->setFont(font);
    source.form.setGeometry(40, 60, 490, 250);

    TConfig out;
    source.Store(out);
    out.SaveConfig(Path("DALVO.CFG"));

    TConfig in;
    in.LoadConfig(Path("DALVO.CFG"));
    Window target;
    // The target starts with the opposite buttons checked, so the restore has to change them.
    target.sbUp->setChecked(true);
    target.rbA->setChecked(true);
    target.Restore(in);

    EXPECT_EQ(target.seChannel->value(), 1234);
    EXPECT_TRUE(target.cbBox->isChecked());
    QStringList remote;
    for (int i = 0; i < target.cbRemote->count(); ++i) remote << target.cbRemote->itemText(i);
    EXPECT_EQ(remote, (QStringList{"one.example", "two.example"}));
    // The typed spelling is kept even though "two.example" matches it ignoring case, and no
    // duplicate item is added.
    EXPECT_EQ(target.cbRemote->currentText(), "TWO.EXAMPLE");
    EXPECT_EQ(target.cbMode->count(), 3);
    EXPECT_EQ(target.cbMode->currentIndex(), 2);
    EXPECT_EQ(target.tbSpeed->value(), 27);
    EXPECT_FALSE(target.rbA->isChecked());
    EXPECT_TRUE(target.rbB->isChecked());
    EXPECT_FALSE(target.sbUp->isChecked());
    EXPECT_TRUE(target.sbDown->isChecked());
    EXPECT_EQ(target.eCall->text(), QString::fromLatin1("G4XYZ \xC5"));
    EXPECT_EQ(target.lStatus->text(), "QRV");
    EXPECT_EQ(target.MorsePad->font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(target.MorsePad->font().pointSize(), 15);
    EXPECT_EQ(QRect(target.form.x(), target.form.y(), target.form.width(), target.form.height()),
              QRect(40, 60, 490, 250));

    // Nothing changed, so storing the restored window writes the same file.
    TConfig again;
    target.Store(again);
    again.SaveConfig(Path("again.CFG"));
    EXPECT_EQ(ReadFile(Path("again.CFG")), ReadFile(Path("DALVO.CFG")));
}
