// The edit field of the set-up pages: one field at a time, typed with the
// dialling keypad in four kinds (an address, a number, a VLAN list, a text
// with multi-tap letters), drawn with its rule and cursor, masked for
// passwords; and the version, MAC-address and network-mode texts of the
// System Information pages. Everything runs in the MAIN task.
#pragma once
#include <cstdint>

constexpr int EDIT_TEXT_SIZE = 80;
constexpr int EDIT_IP_MAX = 15;

extern char g_strEdit[EDIT_TEXT_SIZE];
extern int32_t g_nPosEdit;       // index of the last character; -1 when empty
extern int32_t g_nMaxLenEdit;    // the length setting given at opening
extern int32_t g_rtEdit[4];      // left, top, right, bottom as last drawn
extern int32_t oldkey;           // the multi-tap key being entered; -2 when none
extern int32_t nCount;           // presses of that key so far

void OpenEdit_IP(const char* initial);
void OpenEdit_Num(const char* initial, int length);
void OpenEdit_String(const char* initial, int length);
void PrintEdit_IP(int x, int y);
void PrintEdit_Index(int x, int y);
void PrintEdit_Num(int x, int y, int masked);
// A password page draws the text field masked, one "*" per character.
void PrintEdit_String(int x, int y, int masked = 0);
int RunEdit_IP(uint32_t key);
int RunEdit_Num(uint32_t key);
int RunEdit_VlanString(uint32_t key);
int RunEdit_String(uint32_t key);
const char* GetStrEdit_IP();
const char* GetStrEdit_Num();
const char* GetStrEdit_String();
void CloseEdit_IP();
void CloseEdit_Num();
void CloseEdit_String();

// Every character is 9 pixels wide.
int GetCharWidthB(int c);
int GetStringWidth(const char* text);

// The texts of the information pages (each its own static text).
const char* get_versioninfo_bootrom();
const char* get_versioninfo_sw();
const char* get_versioninfo_dsp();
const char* get_versioninfo_hw();
const char* get_macaddrinfo();
const char* get_netmodeinfo();
