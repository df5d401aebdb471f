#!/usr/bin/env python3
# Writes the seed corpus of each fuzz target to corpus/<target>. The files it
# writes are committed; run it again only to change the seeds.
import os, struct, sys
top = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
out = top + '/tests/fuzz/corpus'
def put(target, name, data):
    d = os.path.join(out, target); os.makedirs(d, exist_ok=True)
    open(os.path.join(d, name), 'wb').write(data)

# parse_integer tokens
for i, t in enumerate([b'42', b'+7', b'-7', b'$1F', b'$ff', b'-$10', b'12abc', b'1.5', b'3,', b'-', b'$', b'+$',
                       b'$123456789', b'$0123456789', b'2147483647', b'2147483648', b'-2147483648', b'$FFFFFFFF',
                       b'-$80000000', b'0' * 32, b'70000', b'65535']):
    put('fuzz_integer', 'token%02d' % i, t)

# text reader: chunk, number of reads, reads (0 line, 1 integer, 2 integer and end of line), file
def reader(chunk, reads, text):
    return bytes([chunk, len(reads)]) + bytes(reads) + text
ini121 = open(top + '/samples/121/PALVORIN.INI', 'rb').read()
put('fuzz_text_reader', 'settings121', reader(0, [0, 1, 2, 0, 0, 0, 0, 0, 1], ini121))
put('fuzz_text_reader', 'settings121_short_reads', reader(5, [0, 1, 2, 0, 0, 0, 0, 0, 1], ini121))
put('fuzz_text_reader', 'long_line', reader(0, [0, 0, 0], b'x' * 300 + b'\r\nnext\r\n'))
put('fuzz_text_reader', 'cr_cr_lf', reader(0, [0, 0, 0, 0], b'abc\r\r\ndef'))
put('fuzz_text_reader', 'lf_only', reader(0, [0, 0], b'one\ntwo\nthree\n' * 30))
put('fuzz_text_reader', 'ctrl_z', reader(3, [0, 0, 1, 2], b'ab\x1acd\r\n12\r\n'))
put('fuzz_text_reader', 'numbers', reader(0, [1, 2, 0, 1, 1, 2, 1, 0], b' 30            3  9\r\nATZ\r\n\t-$10 $ff\r\n+7\r\n12abc 5\r\n'))
put('fuzz_text_reader', 'block_edge', reader(0, [0, 1, 2, 0, 0], b'y' * 126 + b'\r\n' + b' ' * 127 + b'77\r\n'))

# whole runs: bits, failing call, its code, room, settings length, settings, phone book
def run(settings, phone_book, bits=0, call=0, code=0, room=0):
    return bytes([bits, call, code, room]) + struct.pack('<H', len(settings)) + settings + phone_book
for program, sample in (('fuzz_upgrade121', '121'), ('fuzz_upgradeold', 'old')):
    ini = open('%s/samples/%s/PALVORIN.INI' % (top, sample), 'rb').read()
    dat = open('%s/samples/%s/PALVORIN.DAT' % (top, sample), 'rb').read()
    put(program, 'sample', run(ini, dat))
    put(program, 'empty_files', run(b'', b''))
    put(program, 'no_phone_book', run(ini, dat, bits=0x02))
    put(program, 'backups_taken', run(ini, dat, bits=0x30))
    put(program, 'read_only_lower_case_short_reads', run(ini, dat, bits=0xCC))
    put(program, 'failing_call', run(ini, dat, call=9, code=8))
    put(program, 'full_disk', run(ini, dat, room=10))
put('fuzz_upgrade121', 'bad_number', run(ini121.replace(b'45', b'4x'), open(top + '/samples/121/PALVORIN.DAT', 'rb').read()))
put('fuzz_upgrade121', 'short_phone_book', run(ini121, open(top + '/samples/121/PALVORIN.DAT', 'rb').read()[:570]))
put('fuzz_upgradeold', 'long_lines', run(b'z' * 260 + b'\r\n', (b'n' * 40 + b'\r\n') * 21))
