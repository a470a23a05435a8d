#pragma once

// Resources of ヨツバネ0_1.exe, shared by the resource script and the code.
#define IDI_YOTSUBANE 1
#define IDC_POINTING_HAND 101
