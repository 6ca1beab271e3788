// The window's controls, the grid accessors, the hint panel and the window's keys.
#include "LibEdit.h"

#include "EditLine.h"
#include "HintTracker.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kesp {

namespace {

// Both grids use these section sizes and derive their fixed widths from them, e.g. seven columns
// of 83 make 581 pixels before frames.
constexpr int kColumnWidth = 83;
constexpr int kRowHeight = 20;

// Caption and name of each type button, in TypeButton order (the window's order).
struct TypeButtonSpec {
    const char* name;
    const char* caption;
};
// The order must match TypeButton and the handlers array in buildTypeButtons, since typeButtons_
// is indexed by static_cast<int>(TypeButton).
constexpr std::array<TypeButtonSpec, 7> kTypeButtons{{
    {"Letter1", "Letter"},
    {"Figure1", "Figure"},
    {"Modifier1", "Modifier"},
    {"Prosign1", "Prosign"},
    {"Punctuation1", "Punct."},
    {"Script1", "Script"},
    {"Special1", "Special"},
}};

// Only ItemIsEnabled: the cell can be neither selected nor edited, and the button-coloured
// background sets it apart from the data cells.
QTableWidgetItem* fixedItem(const QPalette& palette) {
    auto* item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(palette.button());
    return item;
}

// Every cell gets an item, so item() finds one for each row and column; column 0 gets the fixed
// kind. Fixed column widths and no horizontal scroll bar rely on the grid being sized to fit all
// seven columns.
void setUpGrid(QTableWidget* grid, int rows) {
    grid->setColumnCount(TForm1::kColumns);
    grid->setRowCount(rows);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    grid->horizontalHeader()->setDefaultSectionSize(kColumnWidth);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setHighlightSections(false);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setWordWrap(false);
    for (int r = 0; r < rows; ++r) {
        grid->setItem(r, 0, fixedItem(grid->palette()));
        for (int c = 1; c < TForm1::kColumns; ++c)
            grid->setItem(r, c, new QTableWidgetItem);
    }
}

} // namespace

// The font and size are set before buildControls so the children inherit the font; FormCreate runs
// last because it fills the grids and checks a type button, all of which buildControls creates.
TForm1::TForm1(const QString& programDir, const QStringList& arguments, EditorServices services,
               QWidget* parent)
    : QWidget(parent), programDir_(programDir), services_(std::move(services)) {
    setObjectName("Form1");
    setWindowTitle("Zarn - Kesp");
    setStatusTip("Select a Morse Definition to Edit");
    QFont windowFont("MS Sans Serif");
    windowFont.setStyleHint(QFont::SansSerif);
    windowFont.setPixelSize(13);
    setFont(windowFont);
    setFixedSize(619, 373);
    buildControls();
    FormCreate(arguments);
}

// The focus connection goes first, since focus moves while children are destroyed. Deleting hints_
// early takes its application-wide filter out, so hintChanged can no longer reach Panel1. Removing
// this window's own filters keeps the editors' and the grid's dying events out of eventFilter.
TForm1::~TForm1() {
    // The controls are destroyed after this body: nothing of theirs may reach this window then.
    disconnect(qApp, &QApplication::focusChanged, this, &TForm1::focusChanged);
    delete hints_;
    // The persistent editors are children of the grid's viewport.
    for (QObject* editor : StringGrid2->viewport()->children())
        editor->removeEventFilter(this);
    StringGrid2->removeEventFilter(this);
}

// The outer layout has no side margins so the hint panel spans the whole width at the bottom,
// while the inner body keeps 8-pixel margins. StringGrid1 gets stretch 1 and takes the spare
// height.
void TForm1::buildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(3);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->setSpacing(3);
    Label1 = new QLabel("Morse Definitions", this);
    Label1->setObjectName("Label1");
    Label2 = new QLabel("Edit Morse Definition", this);
    Label2->setObjectName("Label2");
    // These create the grids and buttons, which must exist before the body layout adds them below.
    buildGrids();
    buildTypeButtons();
    buildButtons();

    body->addWidget(Label1);
    body->addWidget(StringGrid1, 1);
    body->addWidget(Label2);
    body->addWidget(StringGrid2);
    auto* types = new QHBoxLayout;
    types->setSpacing(0);
    for (QRadioButton* b : typeButtons_)
        types->addWidget(b);
    body->addLayout(types);
    auto* buttons = new QHBoxLayout;
    // This list sets the buttons' left-to-right order, which differs from their creation order.
    for (QPushButton* b : {BitBtn1, BitBtn4, BitBtn3, BitBtn5, OpenBtn, Save1, BitBtn2})
        buttons->addWidget(b);
    body->addLayout(buttons);
    layout->addLayout(body, 1);

    Panel1 = new QLabel(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setMinimumHeight(22);
    Panel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = Panel1->font();
    bold.setBold(true);
    Panel1->setFont(bold);
    layout->addWidget(Panel1);

    // Focus changes across the whole application reach focusChanged, not only those inside this
    // window.
    connect(qApp, &QApplication::focusChanged, this, &TForm1::focusChanged);
}

void TForm1::buildGrids() {
    StringGrid1 = new QTableWidget(this);
    StringGrid1->setObjectName("StringGrid1");
    StringGrid1->setStatusTip("Double Click a Morse Definition to edit");
    // 250 table rows hold the user's rows 1 to 250; the user's row 0 is the horizontal header, so
    // each column needs a header item for setCell to write the titles into.
    setUpGrid(StringGrid1, kLastRow);
    for (int c = 0; c < kColumns; ++c)
        StringGrid1->setHorizontalHeaderItem(c, new QTableWidgetItem);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // All seven columns plus both frames, the vertical scroll bar's width and 2 spare pixels, so
    // no column is hidden when the scroll bar shows.
    StringGrid1->setFixedWidth(kColumns * kColumnWidth + 2 * StringGrid1->frameWidth() +
                               style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
    // The clicked row and column are ignored: a double click has already made that row current,
    // and StringGrid1Click reads the current row.
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { StringGrid1Click(); });

    StringGrid2 = new QTableWidget(this);
    StringGrid2->setObjectName("StringGrid2");
    StringGrid2->setStatusTip("Edit the selected definiton, TAB to next column, ENTER to add");
    setUpGrid(StringGrid2, 1);
    StringGrid2->horizontalHeader()->hide();
    StringGrid2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid2->setSelectionMode(QAbstractItemView::NoSelection);
    StringGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Exactly one row high plus the frames, with no header or scroll bars, so the edit line reads
    // as a single strip.
    StringGrid2->setFixedSize(kColumns * kColumnWidth + 2 * StringGrid2->frameWidth(),
                              kRowHeight + 2 * StringGrid2->frameWidth());
    auto* cells = new EditLineDelegate(StringGrid2);
    StringGrid2->setItemDelegate(cells);
    // A pasted or dropped text is an edit of the line as much as a typed key.
    connect(cells, &EditLineDelegate::cellEdited, this, [this] { EditLinePending = true; });
    // Columns before ColText get no editor and stay display-only.
    for (int c = ColText; c < kColumns; ++c) {
        QTableWidgetItem* item = StringGrid2->item(0, c);
        StringGrid2->openPersistentEditor(item);
        QLineEdit* editor = editCellEditor(c);
        // The editColumn property tells code that has only the widget which column the editor
        // belongs to.
        editor->setObjectName(QString("EditCell%1").arg(c));
        editor->setProperty("editColumn", c);
        // Installed after the delegate's own filter, so the key filter sees every key first.
        editor->installEventFilter(this);
    }
    StringGrid2->installEventFilter(this);
}

void TForm1::buildTypeButtons() {
    // All buttons share this window as parent, which makes them one auto-exclusive group: checking
    // one unchecks the others.
    for (std::size_t i = 0; i < kTypeButtons.size(); ++i) {
        auto* b = new QRadioButton(kTypeButtons[i].caption, this);
        b->setObjectName(kTypeButtons[i].name);
        QFont f = b->font();
        f.setPixelSize(12);
        b->setFont(f);
        typeButtons_[i] = b;
    }
    // Checked before the handlers are connected, so no handler runs here; FormCreate later checks
    // Letter, which does run Letter1Click.
    typeButtons_[static_cast<int>(TypeButton::Script)]->setChecked(true);
    using Handler = void (TForm1::*)();
    // Same order as kTypeButtons, so handlers[i] belongs to typeButtons_[i].
    const std::array<Handler, 7> handlers{
        &TForm1::Letter1Click,      &TForm1::Figure1Click, &TForm1::Modifier1Click, &TForm1::Prosign1Click,
        &TForm1::Punctuation1Click, &TForm1::Script1Click, &TForm1::Special1Click};
    for (std::size_t i = 0; i < handlers.size(); ++i) {
        // toggled fires for the button losing its check as well as the one gaining it; only the
        // checked one runs its handler, so one click writes one caption.
        connect(typeButtons_[i], &QRadioButton::toggled, this, [this, handler = handlers[i]](bool checked) {
            if (checked)
                (this->*handler)();
        });
    }
}

void TForm1::buildButtons() {
    // The status tip is what HintTracker shows in the hint panel while the mouse is over the
    // button.
    auto make = [this](const char* name, const QString& caption, const char* hint) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setStatusTip(hint);
        return b;
    };
    BitBtn1 = make("BitBtn1", "Add", "Add/Replace  Morse Definition");
    BitBtn1->setDefault(true);
    BitBtn4 = make("BitBtn4", "New", "Select next free Morse Definition to edit");
    BitBtn3 = make("BitBtn3", "Delete", "Delete currently selected Morse Definition");
    BitBtn5 = make("BitBtn5", "&Help", "Display Help File");
    // No picture: the icon themes' help picture (a lifebuoy) reads as a broken-image cross at
    // button size.
    OpenBtn = make("OpenBtn", "Open", "Open a Morse Definition Library ");
    Save1 = make("Save1", "Save", "Save Morse Definition Library ");
    BitBtn2 = make("BitBtn2", "Exit...", "EXIT Kesp...");

    // Add runs the same path as pressing Enter in the window.
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::EnterPressed);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm1::BitBtn4Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TForm1::BitBtn3Click);
    connect(BitBtn5, &QPushButton::clicked, this, &TForm1::BitBtn5Click);
    connect(OpenBtn, &QPushButton::clicked, this, &TForm1::OpenBtnClick);
    connect(Save1, &QPushButton::clicked, this, &TForm1::Save1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
}

// Maps the user's row numbering onto the table: row 0 is the column's header item and row r is
// table row r-1, so gridItem(2, 5) is table item (4, 2). Outside 0 to 250 or the seven columns it
// gives null, which makes cell return empty and setCell do nothing.
QTableWidgetItem* TForm1::gridItem(int col, int row) const {
    if (col < 0 || col >= kColumns || row < 0 || row > kLastRow)
        return nullptr;
    return row == 0 ? StringGrid1->horizontalHeaderItem(col) : StringGrid1->item(row - 1, col);
}

QString TForm1::cell(int col, int row) const {
    const QTableWidgetItem* item = gridItem(col, row);
    return item ? item->text() : QString();
}

void TForm1::setCell(int col, int row, const QString& text) {
    if (QTableWidgetItem* item = gridItem(col, row))
        item->setText(text);
}

void TForm1::clearRow(int row) {
    for (int c = 0; c < kColumns; ++c)
        setCell(c, row, QString());
}

// Reads the item, not the editor; the delegate commits each edit to the item, so the two agree.
QString TForm1::editCell(int col) const {
    const QTableWidgetItem* item = StringGrid2->item(0, col);
    return item ? item->text() : QString();
}

void TForm1::setEditCell(int col, const QString& text) {
    if (QTableWidgetItem* item = StringGrid2->item(0, col))
        item->setText(text);
}

// The persistent editor of that column, or null for a column without one.
QLineEdit* TForm1::editCellEditor(int col) const {
    return qobject_cast<QLineEdit*>(StringGrid2->indexWidget(StringGrid2->model()->index(0, col)));
}

// With no current row this answers 1; otherwise table row 0 is user row 1, and so on.
int TForm1::selectedRow() const {
    return StringGrid1->currentRow() < 0 ? 1 : StringGrid1->currentRow() + 1;
}

// Out-of-range rows are ignored; the Text cell of the row becomes current and is scrolled into
// view.
void TForm1::selectRow(int row) {
    if (row < 1 || row > kLastRow)
        return;
    StringGrid1->setCurrentCell(row - 1, ColText);
    StringGrid1->scrollToItem(StringGrid1->item(row - 1, ColText));
}

void TForm1::DisplayHint(const QString& hint) {
    Panel1->setText(hint);
}

void TForm1::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape runs the Delete button's click handler, exactly as clicking it would.
        BitBtn3->click(); // the cancel button
        return;
    case Qt::Key_Return:
    // Return and the keypad's Enter are treated alike.
    case Qt::Key_Enter:
        // A focused button takes Enter itself; everywhere else it goes to the default button.
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget()))
            focused->click();
        else
            BitBtn1->click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

// Centres only on the first show of a top-level window, so a hidden and re-shown window keeps
// where the user put it. On a 1920 by 1040 available area at the origin, centre (959, 519) minus
// the window's centre (309, 186) moves the window to (650, 333).
void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (centred_ || !isWindow())
        return;
    centred_ = true;
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

} // namespace kesp
