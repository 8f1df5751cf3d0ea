// Window and push-button style words of the library's controls.
//
// Dialog code describes its controls with these words (a window style with
// the push-button bits in its low byte); the library's buttons read the
// bits that change how they look and behave. They are plain numbers here:
// the windows themselves are wx windows.
#pragma once

#include "platform/Types.h"

// Window styles.
constexpr DWORD WS_CHILD = 0x40000000u;
constexpr DWORD WS_VISIBLE = 0x10000000u;
constexpr DWORD WS_DISABLED = 0x08000000u;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000u;
constexpr DWORD WS_BORDER = 0x00800000u;
constexpr DWORD WS_TABSTOP = 0x00010000u;

// Extended window styles.
constexpr DWORD WS_EX_STATICEDGE = 0x00020000u;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000u;

// Push-button styles: the kind in the low four bits, then content bits.
constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_OWNERDRAW = 0xB;
constexpr DWORD BS_TYPEMASK = 0xF;
constexpr DWORD BS_ICON = 0x40;
constexpr DWORD BS_BITMAP = 0x80;
constexpr DWORD BS_FLAT = 0x8000;

// Push-button states (as a button reports them).
constexpr UINT BST_UNCHECKED = 0x0;
constexpr UINT BST_CHECKED = 0x1;
constexpr UINT BST_PUSHED = 0x4;
constexpr UINT BST_FOCUS = 0x8;

// Notification code of a push-button click.
constexpr int BN_CLICKED = 0;
