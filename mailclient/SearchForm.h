// TSearchForm: the search results, one row per listed message (date, time, addressee, sender,
// size and the message's text). A double click on a filled row asks the main window to replay it.
// Window thread only.
#pragma once

#include <QString>
#include <QWidget>

class QPushButton;
class QTableWidget;

namespace cw {

class TConfig;

class TSearchForm : public QWidget {
    Q_OBJECT

  public:
    static constexpr int RESULT_ROWS = 199;
    static constexpr int COLUMNS = 6;
    static constexpr int DEFAULT_COLUMN_WIDTH = 85;
    static constexpr int MAIL_COLUMN = 5;
    static constexpr int BODY_ROLE = Qt::UserRole;

    TSearchForm(QWidget* owner, TConfig& config);

    void ClearGrid();
    void AddRow(const QString& date, const QString& time, const QString& from, const QString& to,
                const QString& size, const QString& mail);
    QString cell(int row, int column) const;
    // The whole stored body of a listed message; empty for a row that holds none.
    QString body(int row) const;

    int GridCount = 0;
    bool CanSearch = true;
    QTableWidget* ResultsGrid;
    QPushButton* bStopSearch;
    QPushButton* bClose;

  signals:
    // A double click on a row that holds a message: its body and its sender.
    void replayRequested(const QString& mail, const QString& from);

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void ResultsGridClick(int row);
    void storePosition();

    TConfig& config_;
};

} // namespace cw
