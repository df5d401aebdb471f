/* UPGRDOLD.COM, upgradeold: a .COM file of at most 5 KiB. */
dos_file_budget = 5 * 1024;
INCLUDE com.ld
