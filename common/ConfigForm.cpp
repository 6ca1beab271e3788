#include "ConfigForm.h"

#include "common/conversion_failures.h"
#include "common/latin1.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSaveFile>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace cw {

namespace {

// Qt fonts carry no character set; the restored value rides on the edit so the next store
// writes it back unchanged.
constexpr const char* kCharsetProperty = "cwFontCharset";
constexpr int kDefaultCharset = 1;

// Sizes a stored font may have; a value outside them leaves the font as it was. The point sizes
// are those the font dialog offers.
constexpr int kMaxFontPoints = 512;
constexpr int kMaxFontPixels = 4096;
constexpr int kMaxCharset = 255;
// A window or control is never taken larger than Qt allows a widget to be; with positions held
// near the screens, no sum of a stored place and size overflows.
constexpr std::int64_t kMaxExtent = QWIDGETSIZE_MAX;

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

bool InRange(std::int64_t value, std::int64_t low, std::int64_t high) {
    return value >= low && value <= high;
}

// A font measure computed in floating point, held within what an int and a font can carry.
int FontMeasure(double value) {
    if (!std::isfinite(value))
        return 0;
    return static_cast<int>(std::lround(std::clamp(value, 0.0, static_cast<double>(kMaxFontPixels))));
}

// The part of the desktop a window may be put on: all screens together. Without screens any
// place within Qt's widget range is taken.
QRect DesktopArea() {
    QRect area;
    for (const QScreen* screen : QGuiApplication::screens())
        area = area.united(screen->geometry());
    if (area.isEmpty())
        area = QRect(QPoint(-kMaxExtent, -kMaxExtent), QPoint(kMaxExtent, kMaxExtent));
    return area;
}

// A window's place is usable when the window, at that place and size, shows on some part of
// the desktop. A control's place is usable within Qt's widget range.
bool PlaceUsable(const QWidget* w, std::int64_t left, std::int64_t top, std::int64_t width, std::int64_t height) {
    if (!w->isWindow())
        return InRange(left, -kMaxExtent, kMaxExtent) && InRange(top, -kMaxExtent, kMaxExtent);
    const QRect area = DesktopArea();
    return left < std::int64_t{area.right()} + 1 && left + std::max<std::int64_t>(width, 1) > area.left() &&
           top < std::int64_t{area.bottom()} + 1 && top + std::max<std::int64_t>(height, 1) > area.top();
}

// A window has a place of its own once it was shown (its native window is created on the
// first show) or put somewhere by the program (a restored place included). Before that, Qt
// reports 0,0 and the window system chooses where it first appears.
bool HasPlace(const QWidget* w) {
    return !w->isWindow() || w->testAttribute(Qt::WA_WState_Created) || w->testAttribute(Qt::WA_Moved);
}

// Tells a window's native window its frame's place once more just before the window is mapped.
// Until the window manager has framed a window, Qt does not know the frame: a resize on the way
// to the first map (the show's own size adjustment included) makes Qt hand the place over as the
// inside's, and the window would come back lower by its title bar at every start.
class FramePlaceOnShow : public QObject {
  public:
    static void Keep(QWidget* window, const QPoint& place) {
        // Found by name: the class has no meta-object of its own for a typed look-up.
        if (auto* keeper = window->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly))
            static_cast<FramePlaceOnShow*>(keeper)->place_ = place;
        else
            new FramePlaceOnShow(window, place);
    }

  protected:
    // The widget's show comes before Qt's last geometry update of the native window; the native
    // window's own show comes after it, right before the map.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show)
            return false;
        watched->removeEventFilter(this);
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->windowHandle()) {
            widget->windowHandle()->installEventFilter(this);
            return false;
        }
        if (auto* native = qobject_cast<QWindow*>(watched))
            native->setFramePosition(place_);
        deleteLater();
        return false;
    }

  private:
    static constexpr const char* kName = "cwFramePlaceOnShow";

    FramePlaceOnShow(QWidget* window, const QPoint& place) : QObject(window), place_(place) {
        setObjectName(kName);
        if (window->windowHandle())
            window->windowHandle()->installEventFilter(this);
        else
            window->installEventFilter(this);
    }

    QPoint place_;
};

// Puts a window's frame (or a control) at pos. A window not yet on the screen has no frame Qt
// knows of, so the frame's place is also kept for the moment it is mapped.
void PlaceAt(QWidget* w, const QPoint& pos) {
    if (HasPlace(w) && w->pos() == pos)
        return;
    w->move(pos);
    if (!w->isWindow() || (w->windowHandle() && w->windowHandle()->isVisible()))
        return;
    FramePlaceOnShow::Keep(w, pos);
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
    if (!HasPlace(w))
        return; // the stored place, if any, stays for the window's first show
    AddItem(name + Pos_Left, QString::number(w->x()));
    AddItem(name + Pos_Top, QString::number(w->y()));
}

void TConfig::GetPosition(QWidget* w) {
    if (!w || w->objectName().isEmpty())
        return;
    const QString name = w->objectName();
    ConversionFailures failures;
    const auto read = [&](const char* suffix) {
        std::optional<int> value;
        failures.Run([&] { value = OptionalInt(name + suffix); });
        return value;
    };
    const auto extent = [](const std::optional<int>& v) { return v && InRange(*v, 0, kMaxExtent); };
    if (const auto height = read(Pos_Height); extent(height))
        w->resize(w->width(), *height);
    if (const auto width = read(Pos_Width); extent(width))
        w->resize(*width, w->height());
    const auto left = read(Pos_Left);
    const auto top = read(Pos_Top);
    if (left || top) {
        const QPoint pos(left.value_or(w->x()), top.value_or(w->y()));
        // A place far off every screen (another desktop's, or a damaged file) is not taken.
        if (PlaceUsable(w, pos.x(), pos.y(), w->frameGeometry().width(), w->frameGeometry().height()))
            PlaceAt(w, pos);
    }
    failures.ThrowIfAny();
}

void TConfig::StoreFont(QTextEdit* edit) {
    if (!edit || edit->objectName().isEmpty())
        return;
    const QString name = edit->objectName();
    const QFont font = edit->font();
    const double dpi = edit->logicalDpiY();
    const int pixels = font.pixelSize() > 0 ? font.pixelSize() : FontMeasure(font.pointSizeF() * dpi / 72.0);
    const int points = font.pointSize() > 0 ? font.pointSize() : FontMeasure(font.pixelSize() * 72.0 / dpi);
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
    ConversionFailures failures;
    const auto read = [&](const char* suffix) {
        std::optional<int> value;
        failures.Run([&] { value = OptionalInt(name + suffix); });
        return value;
    };
    if (const auto charset = read(Font_Charset); charset && InRange(*charset, 0, kMaxCharset))
        edit->setProperty(kCharsetProperty, *charset);
    // The height is negative for a character height, positive for a cell height; either way
    // its size is the pixel size.
    if (const auto height = read(Font_Height);
        height && InRange(std::llabs(static_cast<long long>(*height)), 1, kMaxFontPixels)) {
        QFont font = edit->font();
        font.setPixelSize(static_cast<int>(std::llabs(static_cast<long long>(*height))));
        edit->setFont(font);
    }
    if (const QString family = Value(name + Font_Name); !family.isEmpty()) {
        QFont font = edit->font();
        font.setFamily(family);
        edit->setFont(font);
    }
    if (const auto size = read(Font_Size); size && InRange(*size, 1, kMaxFontPoints)) {
        QFont font = edit->font();
        font.setPointSize(*size);
        edit->setFont(font);
    }
    failures.ThrowIfAny();
}

void TConfig::SaveConfig(const QString& path) {
    const std::string bytes = lines_.ToFileBytes();
    const auto size = static_cast<qint64>(bytes.size());
    QSaveFile file(path);
    // Where the folder forbids the temporary file but the file itself may be written, it is
    // written in place, as a save could always do there.
    file.setDirectWriteFallback(true);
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
