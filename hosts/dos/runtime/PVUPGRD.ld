/* PVUPGRD.COM, palvorin-upgrade: a .COM file of at most 14 KiB. */
dos_file_budget = 14 * 1024;
INCLUDE com.ld
