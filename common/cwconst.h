// Records, message codes and constants shared by the station (dalvo) and the mail client.
// Every record that travels as a datagram or lives in a file is laid out byte-exact here;
// the static_asserts below are the wire contract. Any thread may use these types.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "records are little-endian on the wire");

namespace cw {

// --- Text and size constants -------------------------------------------------------------
inline constexpr const char* DALVO_VERSION = "DALVO_V1.3";
inline constexpr const char* CW_CONFIG_FILENAME = "DALVO.CFG";
inline constexpr const char* OV_CONFIG_FILENAME = "Orvanta.CFG";
inline constexpr const char* CW_MORSE_LIBRARY = "MORSE.LIB";

inline constexpr char SPACE = 32;
inline constexpr char TAB = 9;
inline constexpr char BKSPC = 8;
inline constexpr char LF = 10;
inline constexpr char CR = 13;
inline constexpr const char* STR_BK = "\x08";
inline constexpr const char* STR_CR = "\x0D";

inline constexpr int MAX_DATA_SZ = 5000;
inline constexpr int TX_ARRAY_SZ = 50;
inline constexpr int SYMSTR_SZ = 128;
inline constexpr int TEXT_SZ = 500;
inline constexpr int MORSE_SZ = 255;
inline constexpr int FILENAME_SZ = 79;
inline constexpr int LIB_SZ = 250;
inline constexpr int MIN_MORSE_SPACE = -2500;

inline constexpr std::uint16_t DALVO_OV_PORT = 8875;
inline constexpr std::uint16_t CLIENT_OV_PORT = 8874;

inline constexpr int DEFAULT_HEIGHT = 250;
inline constexpr int DEFAULT_WIDTH = 490;

// Colours are $00BBGGRR: red in the low byte.
inline constexpr std::int32_t LITE_ON = 0xFFFFFF;
inline constexpr std::int32_t LITE_OFF = 0;
inline constexpr std::int32_t COLOUR_YELLOW = 0x00FFFF;

inline constexpr std::uint16_t LOOP_AUDIO = 1;
inline constexpr std::uint16_t RESET_AUDIO = 2;
inline constexpr int PITCH_OFFSET = 200;
inline constexpr int ORVANTA_MIN = 50;

// --- Message codes -----------------------------------------------------------------------
inline constexpr std::uint16_t MSG_SHUTDOWN = 1;
inline constexpr std::uint16_t MSG_LOGOFF = 2;
inline constexpr std::uint16_t MSG_BROADCAST = 3;
inline constexpr std::uint16_t MSG_FREQ = 4;
inline constexpr std::uint16_t MSG_ACK = 5;
inline constexpr std::uint16_t MSG_REJECT = 6;
inline constexpr std::uint16_t MSG_OV_ALIVE = 20;
inline constexpr std::uint16_t MSG_OV_ADDR = 21;
inline constexpr std::uint16_t MSG_OV_PORT = 22;
inline constexpr std::uint16_t MSG_OV_CHANNEL = 23;
inline constexpr std::uint16_t MSG_OV_CALLSIGN = 24;
inline constexpr std::uint16_t MSG_OV_POLL = 25;
inline constexpr std::uint16_t MSG_OV_CONNECTED = 26;
inline constexpr std::uint16_t MSG_OV_ERROR = 27;
inline constexpr std::uint16_t MSG_OV_EXIT = 28;
inline constexpr std::uint16_t MSG_OV_SEND = 29;
inline constexpr std::uint16_t MSG_OV_DATA = 30;
inline constexpr std::uint16_t MSG_OV_WORD = 31;
inline constexpr std::uint16_t MSG_OV_SEARCH = 32;
inline constexpr std::uint16_t MSG_OV_TIME = 33;
inline constexpr std::uint16_t MSG_OV_CLEAR = 34;

// --- Tags of the mail service's bodies ---------------------------------------------------
inline constexpr const char* XML_ORVANTA = "<Orvanta>";
inline constexpr const char* XML_ORVANTA_END = "</Orvanta>";
inline constexpr const char* XML_TEXTMAIL = "<TextMail>";
inline constexpr const char* XML_TEXTMAIL_END = "</TextMail>";
inline constexpr const char* XML_MS1970 = "<ms1970>";
inline constexpr const char* XML_MS1970_END = "</ms1970>";
inline constexpr const char* XML_CHANNELS = "<channel>";
inline constexpr const char* XML_CHANNELS_END = "</channel>";
inline constexpr const char* XML_DE = "<DE>";
inline constexpr const char* XML_DE_END = "</DE>";
inline constexpr const char* XML_TO = "<TO>";
inline constexpr const char* XML_TO_END = "</TO>";
inline constexpr const char* XML_MSG = "<msg>";
inline constexpr const char* XML_MSG_END = "</msg>";

// --- Component types ---------------------------------------------------------------------
using s_array = std::array<char, SYMSTR_SZ + 1>;        // 129, zero-terminated
using t_array = std::array<char, TEXT_SZ + 1>;          // 501, zero-terminated
using m_array = std::array<char, MORSE_SZ + 1>;         // 256, zero-terminated
using Char_Array = std::array<std::int32_t, TX_ARRAY_SZ + 1>;  // 51 signed ms durations
using WD_Array = std::array<std::uint16_t, TX_ARRAY_SZ + 1>;   // 51 timing samples

// Length-prefixed string of fixed capacity: one length byte, then Capacity character bytes.
template <int Capacity>
struct ShortString {
    std::uint8_t len;
    char chars[Capacity];
};
using symstr = ShortString<SYMSTR_SZ>;      // 129 bytes
using fnamestr = ShortString<FILENAME_SZ>;  // 80 bytes

// --- Datagram records --------------------------------------------------------------------
// TCwData, 492 bytes:
//   0 Callsign[129] | 129 pad[3] | 132 Packet u32 | 136 Timed u8 | 137 pad[3] | 140 Tone i32
//   144 Colour i32 | 148 Morse i32[51] | 352 MorseIdx i32 | 356 MorseText[129] | 485 Ready u8
//   486 pad[2] | 488 Next (4-byte ring reference)
struct TCwData {
    s_array Callsign;
    std::uint32_t Packet;
    bool Timed;
    std::int32_t Tone;
    std::int32_t Colour;
    Char_Array Morse;
    std::int32_t MorseIdx;
    s_array MorseText;
    bool Ready;
    std::uint32_t Next;  // ring node number, not a pointer: stays 4 bytes on every build
};

// TRadioDataHdr, 496 bytes: 0 msg u16 | 2 size u16 (492) | 4 Data TCwData
struct TRadioDataHdr {
    std::uint16_t msg;
    std::uint16_t size;
    TCwData Data;
};

// TRadioFreqHdr, 4 bytes: 0 msg u16 | 2 freq u16
struct TRadioFreqHdr {
    std::uint16_t msg;
    std::uint16_t freq;
};

// TOVTextHdr, 504 bytes: 0 msg u16 | 2 text[501] | 503 pad
struct TOVTextHdr {
    std::uint16_t msg;
    t_array text;
};

// TOVMorseHdr, 760 bytes: 0 msg u16 | 2 Text[501] | 503 Morse[256] | 759 pad
struct TOVMorseHdr {
    std::uint16_t msg;
    t_array Text;
    m_array Morse;
};

// Library_Data, 854 bytes, no gaps: 0 Text | 129 Symbol | 258 Filename | 338 Response
//   467 Alternate | 596 Gname | 725 Previous
struct Library_Data {
    symstr Text;
    symstr Symbol;
    fnamestr Filename;
    symstr Response;
    symstr Alternate;
    symstr Gname;
    symstr Previous;
};
using Morse_Library = std::array<Library_Data, LIB_SZ + 1>;  // 251 records, 214354 bytes

// Old_Library_Data, 146 bytes: the older, narrower form of the library file.
struct Old_Library_Data {
    ShortString<10> Text;
    ShortString<10> Symbol;
    ShortString<FILENAME_SZ> Filename;
    ShortString<10> Response;
    ShortString<10> Alternate;
    ShortString<10> Gname;
    ShortString<10> Previous;
};
using Old_Morse_Library = std::array<Old_Library_Data, LIB_SZ + 1>;  // 36646 bytes

inline constexpr std::size_t LIBRARY_FILE_SIZE = 214354;
inline constexpr std::size_t OLD_LIBRARY_FILE_SIZE = 36646;

// --- Memory-only state -------------------------------------------------------------------
// The keying and decoding state of the station (one instance per station).
struct Stat_Data {
    std::int32_t t_off = 0;
    std::int32_t t_on = 0;
    std::int32_t k_on = 0;
    std::int32_t k_off = 0;
    std::int32_t b_off = 0;
    std::int32_t num = 0;
    Char_Array time_a{};
    WD_Array Tx_inter{};
    WD_Array TX_dit{};
    WD_Array TX_dah{};
    WD_Array TX_char{};
    std::uint16_t MaxDit = 0;
    std::uint16_t MaxInter = 0;
    std::uint16_t MaxChar = 0;
    std::uint16_t Inter_idx = 0;
    std::uint16_t Dit_idx = 0;
    std::uint16_t Dah_idx = 0;
    std::uint16_t Char_idx = 0;
    std::uint16_t Count = 0;
    std::uint16_t Index = 0;
    std::uint16_t ditvar = 0;
    std::uint16_t spcvar = 0;
    symstr FileSym{};
    symstr InputSym{};
    bool sent = false;
    bool SendDit = false;
    bool SendDah = false;
    bool Sending = false;
    bool ManualKey = false;
    bool Waveopen = false;
    bool Closing = false;
    bool BreakIn = false;
};

// --- Layout contract ---------------------------------------------------------------------
static_assert(sizeof(symstr) == 129 && sizeof(fnamestr) == 80);
static_assert(sizeof(Char_Array) == 204 && sizeof(WD_Array) == 102);
static_assert(sizeof(TCwData) == 492);
static_assert(offsetof(TCwData, Callsign) == 0);
static_assert(offsetof(TCwData, Packet) == 132);
static_assert(offsetof(TCwData, Timed) == 136);
static_assert(offsetof(TCwData, Tone) == 140);
static_assert(offsetof(TCwData, Colour) == 144);
static_assert(offsetof(TCwData, Morse) == 148);
static_assert(offsetof(TCwData, MorseIdx) == 352);
static_assert(offsetof(TCwData, MorseText) == 356);
static_assert(offsetof(TCwData, Ready) == 485);
static_assert(offsetof(TCwData, Next) == 488);
static_assert(sizeof(TCwData::Next) == 4);
static_assert(sizeof(TRadioDataHdr) == 496);
static_assert(offsetof(TRadioDataHdr, msg) == 0);
static_assert(offsetof(TRadioDataHdr, size) == 2);
static_assert(offsetof(TRadioDataHdr, Data) == 4);
static_assert(sizeof(TRadioFreqHdr) == 4 && offsetof(TRadioFreqHdr, freq) == 2);
static_assert(sizeof(TOVTextHdr) == 504 && offsetof(TOVTextHdr, text) == 2);
static_assert(sizeof(TOVMorseHdr) == 760);
static_assert(offsetof(TOVMorseHdr, Text) == 2 && offsetof(TOVMorseHdr, Morse) == 503);
static_assert(sizeof(Library_Data) == 854);
static_assert(offsetof(Library_Data, Symbol) == 129);
static_assert(offsetof(Library_Data, Filename) == 258);
static_assert(offsetof(Library_Data, Response) == 338);
static_assert(offsetof(Library_Data, Alternate) == 467);
static_assert(offsetof(Library_Data, Gname) == 596);
static_assert(offsetof(Library_Data, Previous) == 725);
static_assert(sizeof(Morse_Library) == LIBRARY_FILE_SIZE);
static_assert(sizeof(Old_Library_Data) == 146);
static_assert(offsetof(Old_Library_Data, Filename) == 22);
static_assert(offsetof(Old_Library_Data, Response) == 102);
static_assert(offsetof(Old_Library_Data, Previous) == 135);
static_assert(sizeof(Old_Morse_Library) == OLD_LIBRARY_FILE_SIZE);

}  // namespace cw
