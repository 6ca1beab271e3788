#include "ConfigForm.h"

#include "common/latin1.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSaveFile>
#include <QSlider>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

namespace cw {

namespace {

// Qt fonts carry no character set; the restored value rides on the edit so the next store
// writes it back unchanged.
constexpr const char* kCharsetProperty = "cwFontCharset";
constexpr int kDefaultCharset = 1;

int ToInt(const QString& key, const QString& value) {
    return ConfigInt(QStringToLatin1(key), QStringToLatin1(value));
}

// Qt refuses to uncheck the checked button of an exclusive set; lift the exclusivity for the
// moment of the change.
void Uncheck(QAbstractButton* button) {
    if (!button->isChecked())
        return;
    QButtonGroup* group = button->group();
    if (group && group->exclusive()) {
        group->setExclusive(false);
        button->setChecked(false);
        group->setExclusive(true);
    } else if (!group && button->autoExclusive()) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    } else {
        button->setChecked(false);
    }
}

// The radio buttons that exclude each other with radio: its button group, else the ungrouped
// radio buttons of its parent.
QList<QRadioButton*> RadioSet(QRadioButton* radio) {
    QList<QRadioButton*> set;
    if (QButtonGroup* group = radio->group()) {
        for (QAbstractButton* button : group->buttons())
            if (auto* other = qobject_cast<QRadioButton*>(button))
                set.append(other);
    } else if (QWidget* parent = radio->parentWidget()) {
        for (QRadioButton* other : parent->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
            if (!other->group())
                set.append(other);
    }
    return set;
}

} // namespace

TConfig::TConfig(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("Config"));
    setWindowTitle(QStringLiteral("Config"));
}

void TConfig::AddItem(const QString& key, const QString& value) {
    lines_.AddItem(QStringToLatin1(key), QStringToLatin1(value));
}

QString TConfig::Value(const QString& key) const {
    return Latin1ToQString(lines_.Value(QStringToLatin1(key)));
}

QStringList TConfig::Lines() const {
    QStringList lines;
    for (const std::string& line : lines_.Lines())
        lines.append(Latin1ToQString(line));
    return lines;
}

void TConfig::ClearConfig() {
    lines_.Clear();
}

std::optional<int> TConfig::OptionalInt(const QString& key) const {
    const QString value = Value(key);
    if (value.isEmpty())
        return std::nullopt;
    return ToInt(key, value);
}

void TConfig::StoreText(QWidget* control) {
    if (!control || control->objectName().isEmpty())
        return;
    const QString name = control->objectName();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        AddItem(name, edit->text());
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        AddItem(name, label->text());
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        for (int i = 0; i < combo->count(); ++i)
            AddItem(name + '.' + QString::number(i + 1), combo->itemText(i));
        AddItem(name + QStringLiteral(".0"), combo->currentText());
    }
}

void TConfig::GetText(QWidget* control) {
    if (!control || control->objectName().isEmpty())
        return;
    const QString name = control->objectName();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setText(Value(name));
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
        label->setText(Value(name));
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        GetComboText(combo);
    }
}

void TConfig::GetComboText(QComboBox* combo) {
    const QString name = combo->objectName();
    const QString text = Value(name + QStringLiteral(".0"));
    const int indexBefore = combo->currentIndex();
    for (int n = 1;; ++n) {
        const QString item = Value(name + '.' + QString::number(n));
        if (item.isEmpty())
            break;
        combo->addItem(item);
    }
    if (!text.isEmpty() && combo->findText(text, Qt::MatchFixedString) < 0)
        combo->addItem(text);

    if (combo->isEditable()) {
        // Qt selects the first item added to an empty combo box and shows its text; the
        // selection stays as it was and the restored text is what the box shows.
        if (combo->currentIndex() != indexBefore)
            combo->setCurrentIndex(indexBefore);
        combo->setEditText(text);
    } else {
        combo->setCurrentIndex(text.isEmpty() ? -1 : combo->findText(text, Qt::MatchFixedString));
    }
}

void TConfig::StoreValue(QWidget* control) {
    if (!control || control->objectName().isEmpty())
        return;
    const QString name = control->objectName();
    const auto state = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        AddItem(name, QString::number(spin->value()));
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        AddItem(name, state(check->isChecked()));
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        AddItem(name, QString::number(combo->currentIndex()));
    } else if (auto* slider = qobject_cast<QSlider*>(control)) {
        AddItem(name, QString::number(slider->value()));
    } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        AddItem(name, state(radio->isChecked()));
    } else if (auto* tool = qobject_cast<QToolButton*>(control)) {
        AddItem(name, state(tool->isChecked()));
    }
}

void TConfig::GetValue(QWidget* control) {
    if (!control || control->objectName().isEmpty())
        return;
    const QString name = control->objectName();
    const QString value = Value(name);
    if (value.isEmpty())
        return;
    const bool on = value == QStringLiteral("1");
    if (auto* spin = qobject_cast<QSpinBox*>(control)) {
        spin->setValue(ToInt(name, value));
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
        check->setChecked(on);
    } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
        const int index = ToInt(name, value);
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    } else if (auto* slider = qobject_cast<QSlider*>(control)) {
        slider->setValue(ToInt(name, value));
    } else if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        GetRadioValue(radio, on);
    } else if (auto* tool = qobject_cast<QToolButton*>(control)) {
        // Qt keeps a button that is not checkable up, and the down button of an exclusive
        // group down.
        tool->setChecked(on);
    }
}

void TConfig::GetRadioValue(QRadioButton* radio, bool on) {
    if (!on) {
        Uncheck(radio);
        return;
    }
    radio->setChecked(true);
    for (QRadioButton* other : RadioSet(radio))
        if (other != radio)
            Uncheck(other);
}

void TConfig::StorePosition(QWidget* w) {
    if (!w || w->objectName().isEmpty())
        return;
    const QString name = w->objectName();
    AddItem(name + Pos_Height, QString::number(w->height()));
    AddItem(name + Pos_Width, QString::number(w->width()));
    AddItem(name + Pos_Left, QString::number(w->x()));
    AddItem(name + Pos_Top, QString::number(w->y()));
}

void TConfig::GetPosition(QWidget* w) {
    if (!w || w->objectName().isEmpty())
        return;
    const QString name = w->objectName();
    if (const auto height = OptionalInt(name + Pos_Height))
        w->resize(w->width(), *height);
    if (const auto width = OptionalInt(name + Pos_Width))
        w->resize(*width, w->height());
    if (const auto left = OptionalInt(name + Pos_Left))
        w->move(*left, w->y());
    if (const auto top = OptionalInt(name + Pos_Top))
        w->move(w->x(), *top);
}

void TConfig::StoreFont(QTextEdit* edit) {
    if (!edit || edit->objectName().isEmpty())
        return;
    const QString name = edit->objectName();
    const QFont font = edit->font();
    const double dpi = edit->logicalDpiY();
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * dpi / 72.0);
    const int points = font.pointSize() > 0 ? font.pointSize() : qRound(font.pixelSize() * 72.0 / dpi);
    const QVariant charset = edit->property(kCharsetProperty);
    AddItem(name + Font_Charset, QString::number(charset.isValid() ? charset.toInt() : kDefaultCharset));
    AddItem(name + Font_Height, QString::number(-pixels));
    AddItem(name + Font_Name, font.family());
    AddItem(name + Font_Size, QString::number(points));
}

void TConfig::GetFont(QTextEdit* edit) {
    if (!edit || edit->objectName().isEmpty())
        return;
    const QString name = edit->objectName();
    if (const auto charset = OptionalInt(name + Font_Charset))
        edit->setProperty(kCharsetProperty, *charset);
    if (const auto height = OptionalInt(name + Font_Height); height && *height != 0) {
        QFont font = edit->font();
        font.setPixelSize(static_cast<int>(std::min(std::llabs(*height), 0x7fffffffLL)));
        edit->setFont(font);
    }
    if (const QString family = Value(name + Font_Name); !family.isEmpty()) {
        QFont font = edit->font();
        font.setFamily(family);
        edit->setFont(font);
    }
    if (const auto size = OptionalInt(name + Font_Size); size && *size > 0) {
        QFont font = edit->font();
        font.setPointSize(*size);
        edit->setFont(font);
    }
}

void TConfig::SaveConfig(const QString& path) {
    const std::string bytes = lines_.ToFileBytes();
    const auto size = static_cast<qint64>(bytes.size());
    QSaveFile file(path);
    // The explicit flush matters: commit() closes the file and renames it into place even when
    // writing out its buffer failed (a full disk), which would replace the old settings with a
    // cut file. An uncommitted QSaveFile removes its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), size) != size || !file.flush() ||
        !file.commit()) {
        throw ConfigFileError("Cannot write the configuration file " + path.toStdString() + ": " +
                              file.errorString().toStdString());
    }
}

void TConfig::LoadConfig(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw ConfigFileError("Cannot open the configuration file " + path.toStdString() + ": " +
                              file.errorString().toStdString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw ConfigFileError("Cannot read the configuration file " + path.toStdString() + ": " +
                              file.errorString().toStdString());
    }
    lines_ = ConfigLines::FromFileBytes(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace cw
