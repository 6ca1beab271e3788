// TConfig: the configuration store of the station and the mail client. It keeps the settings
// as "key=value" lines keyed by the controls' objectNames, stores controls into them and
// restores controls from them, and loads and saves the program's configuration file.
// Window thread only.
//
// Restoring sets a control through its own setter, so Qt emits its change signal only when the
// value really changes. Combo-box selections and tool-button states are restored without any
// handler of the window in mind: connect handlers that must not run on a restore to the
// user-only signals (QComboBox::activated, QAbstractButton::clicked).
#pragma once

#include "common/config_lines.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QComboBox;
class QRadioButton;
class QTextEdit;

namespace cw {

class TConfig : public QWidget {
    Q_OBJECT

public:
    // A hidden window named and captioned "Config", with no lines.
    explicit TConfig(QWidget* parent = nullptr);

    // Sets the key's line in its place or appends it; an empty value is stored as "key=", which
    // reads back as empty.
    void AddItem(const QString& key, const QString& value);

    // QLineEdit text or QLabel text under the control's name; a QComboBox's items under
    // Name.1 .. Name.N, then its text under Name.0 (for a combo that is not editable, its text is
    // the current item's text). Other classes and unnamed controls are skipped.
    void StoreText(QWidget* control);
    // The reverse: an edit or label whose key is missing is emptied; a combo box gets its text
    // from Name.0, appends Name.1, Name.2, ... up to the first missing one, then appends its
    // text when that is not among the items (letter case ignored). A combo that is not
    // editable selects the item matching the text, or none when the text is empty.
    void GetText(QWidget* control);

    // QSpinBox value, QCheckBox state, QComboBox current index (-1 for none), QSlider value,
    // QRadioButton state, QToolButton checked state; "1" and "0" for the states.
    void StoreValue(QWidget* control);
    // The reverse, only when the key has a value. Spin box and slider values are held within
    // the control's range; only exactly "1" checks a box or button. A radio button set to "1"
    // unchecks the other radio buttons of its group (its QButtonGroup, else its parent);
    // a radio button set to anything else is unchecked even when Qt's exclusivity would refuse.
    // A tool button that is not checkable never stays down; the down button of an exclusive
    // QButtonGroup stays down. Throws ConfigConversionError for a number that does not convert.
    void GetValue(QWidget* control);

    // The edit's font under Name_FONT_CHARSET, _FONT_HEIGHT (minus the pixel size),
    // _FONT_NAME and _FONT_SIZE (points).
    void StoreFont(QTextEdit* edit);
    // The reverse, each only when its key has a value a font can have (character set 0 to 255,
    // up to 4096 pixels, 1 to 512 points); the size, set last, decides. Qt fonts have no
    // character set: the value is checked and kept for the next StoreFont only.
    // A number that does not convert leaves only its own measure as it was: the others are
    // restored, then ConfigConversionError names the failures.
    void GetFont(QTextEdit* edit);

    // Height, width, left and top under Name_POS_HEIGHT, _POS_WIDTH, _POS_LEFT, _POS_TOP: the
    // frame's place (x(), y()) and the inner size (width(), height()) as Qt reports them. A
    // window that has no place yet (never shown, never put anywhere) stores its size only.
    void StorePosition(QWidget* w);
    // The reverse, each only when its key has a value, through resize() and move(); the stored
    // frame place is where the frame comes back, also before the window manager has framed the
    // window. Sizes beyond Qt's widget range, and a window place from which the window would
    // show on no screen, are not taken. A number that does not convert leaves only its own
    // measure as it was: the others are restored, then ConfigConversionError names the failures.
    void GetPosition(QWidget* w);

    // Replaces the file as a whole: the new lines are written to a temporary file beside it
    // and renamed over it, so on any failure (ConfigFileError) the old file stays as it was.
    // Where the folder allows no temporary file, the file is written in place.
    void SaveConfig(const QString& path);
    // Makes the file's lines the whole store; when the file cannot be read, throws
    // ConfigFileError and keeps the lines held before.
    void LoadConfig(const QString& path);
    void ClearConfig();

    // The value of the first line whose key matches regardless of letter case; empty if none.
    QString Value(const QString& key) const;
    QStringList Lines() const;

private:
    // The key's integer, none when the key has no value; throws ConfigConversionError.
    std::optional<int> OptionalInt(const QString& key) const;
    void GetComboText(QComboBox* combo);
    void GetRadioValue(QRadioButton* radio, bool on);

    ConfigLines lines_;
};

}  // namespace cw
