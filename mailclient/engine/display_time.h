// Date-time values (days since 1899-12-30 00:00, the fraction the time of day; a negative value
// counts whole days back, its time of day the absolute value of its fraction) as the texts the
// mail client shows. Plain C++; any thread.
#pragma once

#include <string>

namespace cw::mail {

struct CivilTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
};

CivilTime civilTime(double dateTimeValue);

std::string formatDate(const CivilTime& t);      // dd/mm/yyyy
std::string formatClock(const CivilTime& t);     // hh:mm
std::string formatClockDate(const CivilTime& t); // hh:mm dd/mm/yyyy

// The "Last Msg:" text of a service time: "Last Msg: hh:mm dd/mm/yyyy" of its displayed time.
std::string lastMessageText(const std::string& serviceTime);

// Days since 1899-12-30 of a calendar date.
double dateTimeValue(int year, int month, int day);

} // namespace cw::mail
