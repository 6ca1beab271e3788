/*
 * Checks that MultimediaErrorText maps each multimedia result code to a fixed message. Code 0
 * gives an empty text and each listed code gives its message. Any code outside the table gives the
 * unknown-error text, whether it is a gap such as 12, past the end such as 267, negative, or has
 * bits set above the low 16 such as 65536 + 167.
 */
#include "common/mmerrmsg.h"

#include <gtest/gtest.h>

#include <string>

TEST(MultimediaErrorText, TableCorners) {
    struct Case {
        long long code;
        const char* text;
    } cases[] = {
        {0, ""},
        {1, "Wave Device Error"},
        {11, "Invalid parameter passed to Wave Device"},
        {12, "An unknown error has occured!"},
        {32, "Format Not supported by Wave Device"},
        {33, "Still playing"},
        {65, "Still playing"},
        {34, "Wave Header not prepared"},
        {64, "Wave Header not prepared"},
        {97, "Timer request not completed"},
        {129, "Invalid Time struct size"},
        {165, "Joystick - bad parameters"},
        {166, "Joystick request not completed"},
        {167, "Joystick is unplugged"},
        {266, "Media File is unbuffered"},
        {267, "An unknown error has occured!"},
        {300, "An unknown error has occured!"},
        {65535, "An unknown error has occured!"},
        // Results of the multimedia layers are 32-bit: a code above 16 bits is no table entry.
        {65536 + 1, "An unknown error has occured!"},
        {65536 + 167, "An unknown error has occured!"},
        {-1, "An unknown error has occured!"},
        {0xFFFFFFFFLL, "An unknown error has occured!"},
    };
    // Each failure also prints its code, so a mismatch names the table entry that broke.
    for (const Case& c : cases)
        EXPECT_EQ(std::string(cw::MultimediaErrorText(c.code)), c.text) << "code " << c.code;
}

TEST(MultimediaErrorText, ResultIsAStableConstant) {
    EXPECT_EQ(cw::MultimediaErrorText(167), cw::MultimediaErrorText(167));
}
