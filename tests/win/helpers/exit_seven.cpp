// Test helper: a windowless program that ends with exit code 7, a follow-up
// program whose exit code the run's log must show.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return 7; }
