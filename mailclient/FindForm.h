// TFindForm: the search criteria window: addressee, sender, channel and a day picked on a
// one-month calendar. The main window runs the search from its Search button. Window thread.
#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

class QCalendarWidget;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace cw {

class TFindForm : public QWidget {
    Q_OBJECT

  public:
    explicit TFindForm(QWidget* owner);

    // Replaces the combo box's items with the channel names of a channel-list body.
    static void StripChannels(const std::string& text, QComboBox* combo);
    // Selects the first channel when none shows.
    void FormShow();
    // The day picked on the calendar; the date panel only shows it.
    QDate searchDate() const;
    void setSearchDate(const QDate& date);

    QComboBox* cbToCallsign;
    QComboBox* cbSearchCallsign;
    QComboBox* cbChannels;
    QLabel* pSearchDate;
    QCalendarWidget* cCalendar;
    QSpinBox* seMonth;
    QSpinBox* seYear;
    QPushButton* SearchButton;
    QPushButton* Button1;
    QPushButton* bStopSearch;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void seMonthChange(int month);
    void seYearChange(int year);
    void cCalendarChange();
    void cCalendarPageChange(int year, int month);
};

} // namespace cw
