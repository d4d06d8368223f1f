#!/usr/bin/env python3
# Regenerates the seed inputs of fuzz/corpus/<target>/ from small archives and self-extractors made
# with `kvr a` / `kvr sfx` (every method and feature), cut into each target's input layout.
# Use: python3 fuzz/make_corpus.py build/default/tools/kvr
import os
import shutil
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT_KEY = os.path.join(HERE, '..', 'tests', 'support', 'keys', 'test_root.pem')
PASSWORD = 'fuzz'          # the password fuzz/archive_input.h answers with
MAIN_HEADER_SIZE = 25
FILE_BLOCK = ord('D')
SIGNATURE_BLOCK_SIZE = 520
LARGE_SIZES = 0x0080
ENCRYPTED = 0x0002 | 0x1000
EXTRA_FOLLOWS = 0x8000
SOLID = 0x0004
PAYLOAD_MAGIC = b'KV5SFX'
PAYLOAD_HEADER_SIZE = 18
SETTINGS_BYTES = 2048      # enough of the settings record for a seed
MAX_SEED = 4096


def sample_files(folder):
    text = b''.join(b'line %d of a small text, with words that repeat and repeat\n' % i for i in range(60))
    code = bytes((0xE8 if i % 7 == 0 else (i * 37) & 0xFF) for i in range(1200))
    image = bytes(((x * 3 + y * 5 + c * 40) & 0xFF) for y in range(12) for x in range(20) for c in range(3))
    samples = b''.join(struct.pack('<hh', int(1500 * ((i % 40) - 20)), int(2000 * ((i % 25) - 12))) for i in range(400))
    wave = (b'RIFF' + struct.pack('<I', 36 + len(samples)) + b'WAVEfmt ' +
            struct.pack('<IHHIIHH', 16, 1, 2, 8000, 32000, 4, 16) + b'data' + struct.pack('<I', len(samples)) + samples)
    os.makedirs(os.path.join(folder, 'sub'))
    for name, data in (('text.txt', text), ('code.bin', code), ('image.raw', image),
                       ('sub/sound.wav', wave), ('sub/empty', b'')):
        with open(os.path.join(folder, name), 'wb') as f:
            f.write(data)


def archives(kvr, work):
    sign = ['--sign', 'signer.key', '--certificate', 'signer.cert']
    made = {}
    cases = {
        'stored': ['-m', '0'], 'm1': ['-m', '1'], 'm2': ['-m', '2', '--filter', 'x86'], 'm3': ['-m', '3', '--solid'],
        'm4': ['-m', '4', '--filter', 'auto'], 'm4_delta': ['-m', '4', '--filter', 'delta:0,2'],
        'm4_image': ['-m', '4', '--filter', 'image:20'], 'm5': ['-m', '5'], 'm6': ['-m', '6', '--order', '4', '--mem', '1m'],
        'm6_solid': ['-m', '6', '--solid', '--mem', '2m'], 'm7': ['-m', '7', '--level', '3'],
        'm7_solid': ['-m', '7', '--solid', '--filter', 'x86'], 'comment': ['-m', '2', '--comment', 'seed archive'],
        'password': ['-m', '3', '--password-file', 'pw'], 'aes128': ['-m', '1', '--password-file', 'pw', '--aes', '128'],
        'encrypted_dir': ['-m', '2', '--password-file', 'pw', '--encrypt-headers'],
        'signed': ['-m', '1'] + sign, 'signed_md5': ['-m', '0', '--hash', 'md5'] + sign,
    }
    for name, options in cases.items():
        path = os.path.join(work, name + '.kvr')
        subprocess.run([kvr, 'a'] + options + [path, 'data'], cwd=work, check=True, stdout=subprocess.DEVNULL)
        with open(path, 'rb') as f:
            made[name] = f.read()
    sfx = os.path.join(work, 'setup.sfx')
    subprocess.run([kvr, 'sfx', sfx, 'data', '-m', '2', '--title', 'Seed'], cwd=work, check=True,
                   stdout=subprocess.DEVNULL)
    with open(sfx, 'rb') as f:
        made['sfx'] = f.read()
    return made


def entries(archive):
    """(flags, method, filter header, dictionary code, unpacked size, packed bytes) of each file entry."""
    pos = MAIN_HEADER_SIZE
    while pos + 7 <= len(archive):
        kind, flags, size = archive[pos + 2], struct.unpack_from('<H', archive, pos + 3)[0], struct.unpack_from('<H', archive, pos + 5)[0]
        if size < 7:
            return
        header, data = pos, pos + size
        chained = flags
        while chained & EXTRA_FOLLOWS and data + 7 <= len(archive):  # extra blocks sit between header and data
            chained = struct.unpack_from('<H', archive, data + 3)[0]
            data += struct.unpack_from('<H', archive, data + 5)[0]
        packed = 0
        if kind == FILE_BLOCK:
            packed, unpacked = struct.unpack_from('<II', archive, header + 25)
            if flags & LARGE_SIZES:
                packed |= struct.unpack_from('<I', archive, header + 33)[0] << 32
            yield (flags, archive[header + 12], archive[header + 7], (flags >> 8) & 0xF, unpacked,
                   archive[data:data + packed])
        pos = data + packed


def write(target, name, data):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data[:MAX_SEED] if target.startswith(('decode', 'post')) else data)


def decoder_seed(method, filter_header, code, unpacked, packed):
    settings = ((method - 1) & 3 if method <= 4 else 0) | (4 if filter_header else 0)
    return bytes([settings, code]) + struct.pack('<I', unpacked)[:3] + packed


def main():
    kvr = os.path.abspath(sys.argv[1])
    for target in os.listdir(os.path.join(HERE, 'corpus')) if os.path.isdir(os.path.join(HERE, 'corpus')) else []:
        shutil.rmtree(os.path.join(HERE, 'corpus', target))
    work = tempfile.mkdtemp()
    try:
        sample_files(os.path.join(work, 'data'))
        with open(os.path.join(work, 'pw'), 'w') as f:
            f.write(PASSWORD + '\n')
        for step in (['keygen', 'signer'],
                     ['certify', '--root', ROOT_KEY, '--signer', 'signer.pub', '--name', 'Seed', '-o', 'signer.cert']):
            subprocess.run([kvr] + step, cwd=work, check=True, stdout=subprocess.DEVNULL)
        made = archives(kvr, work)
    finally:
        shutil.rmtree(work)
    sfx = made.pop('sfx')
    for name, archive in made.items():
        seed = archive[3:5] + archive[MAIN_HEADER_SIZE:]
        write('archive_headers', name, seed)
        write('archive_test', name, seed)
        if name.startswith('signed'):
            write('signature', name, archive)
        for i, (flags, method, filter_header, code, unpacked, packed) in enumerate(entries(archive)):
            if flags & (ENCRYPTED | SOLID) or not 1 <= method <= 7 or not packed:
                continue
            family = {5: 'multimedia', 6: 'ppm', 7: 'range_lz'}.get(method, 'huffman_lz')
            write('decode_' + family, '%s_%d' % (name, i), decoder_seed(method, filter_header, code, unpacked, packed))
            if filter_header and method <= 4:
                write('post_filters', '%s_%d' % (name, i), bytes([19]) + packed[:19] + b'\x00\x01' + bytes(range(256)))
    at = sfx.find(PAYLOAD_MAGIC)
    language_size = struct.unpack_from('<i', sfx, at + 14)[0]
    language = sfx[at + PAYLOAD_HEADER_SIZE:at + PAYLOAD_HEADER_SIZE + language_size]
    write('payload', 'sfx', sfx[at - 64:at + PAYLOAD_HEADER_SIZE + language_size + SETTINGS_BYTES])
    write('language_text', 'sfx', language)
    with open(os.path.join(HERE, '..', 'resources', 'lang', 'english.ini'), 'rb') as f:
        write('language_text', 'english', f.read())
    text = b'abracadabra, abracadabra: round and round the same few words go\n' * 4
    for method in range(1, 8):
        for settings in (0x00, 0x01 | 0x02, 0x01 | 0x04, 0x01 | 0x08 | 0x20, 0x10):
            head = bytes([method, settings, method % 4])
            if settings & 0x10:
                head += struct.pack('<H', 100)
            options = {6: bytes([3, 2]), 7: bytes([3])}.get(method, b'')
            if settings & 0x04:
                options += bytes([0, 2]) + struct.pack('<H', 0)
            elif settings & 0x08:
                options += struct.pack('<HHBH', 20, 0, 0, 0)
            write('round_trip', 'm%d_%02x' % (method, settings), head + options + text)


if __name__ == '__main__':
    main()
