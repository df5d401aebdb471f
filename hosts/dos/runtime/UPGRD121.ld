/* UPGRD121.COM, upgrade121: a .COM file of at most 6 KiB. */
dos_file_budget = 6 * 1024;
INCLUDE com.ld
