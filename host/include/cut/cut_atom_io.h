// I/O utilities of the device database.
#pragma once

// The two halves of an IO96 bank, each with its own supply.
enum IO96_SUB_BANK_POSITION : int {
    IO96_SUB_BANK_POSITION_LEFT = 0,
    IO96_SUB_BANK_POSITION_RIGHT = 1,
};
