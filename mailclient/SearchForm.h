// TSearchForm: the search results, one row per listed message (date, time, addressee, sender,
// size and the whole body). A double click on a filled row asks the main window to replay it.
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

    TSearchForm(QWidget* owner, TConfig& config);

    void ClearGrid();
    void AddRow(const QString& date, const QString& time, const QString& from, const QString& to,
                const QString& size, const QString& mail);
    QString cell(int row, int column) const;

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
