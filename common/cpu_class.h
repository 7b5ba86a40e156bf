#pragma once
// The processor class, 86, 286 or 386, from what bits 12-15 of the flags
// register read back after clearing and setting them.
int measure_cpu_class();
