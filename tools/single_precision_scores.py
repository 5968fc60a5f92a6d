#!/usr/bin/env python3
"""Device-combination scores computed in single precision, step by step, as the driver manager
adds them: every constant and every partial total is rounded to a 32-bit float. Prints each
combination's score and its bit pattern, which the manager's tests compare against.

The combinations are those of the headless adapter's default machine (desktop X8R8G8B8, modes
800 x 600 to 1920 x 1080 at 60 Hz, depth formats D16, D24X8, D24S8, D32, multisample types 0, 2,
4, 8) scored against the preferred settings of a windowed 1024 x 768 request with depth and
stencil: adapter 0, HAL, windowed, adapter format A8R8G8B8, hardware vertex processing, back
buffer A8R8G8B8, multisample 0/0, depth D24S8, refresh rate 0.
"""
import struct

def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]

def bits(x):
    return struct.unpack('<I', struct.pack('<f', x))[0]

CHANNEL = {'A8R8G8B8': 8, 'X8R8G8B8': 8, 'R5G6B5': 5}

def format_score(fmt, preferred):
    if fmt == preferred:
        return f32(1.0)
    d = abs(CHANNEL[fmt] - CHANNEL[preferred])
    return max(f32(f32(0.9) - f32(f32(0.2) * d)), f32(0.0))

def score(device, windowed, adapter_format, back_buffer, desktop='X8R8G8B8'):
    total = f32(0.0)
    def add(x):
        nonlocal total
        total = f32(total + f32(x))
    add(1000.0)                       # adapter 0
    if device == 'HAL':
        add(100.0)                    # preferred type
        add(0.1)                      # a hardware device
    if windowed:
        add(10.0)                     # windowed as preferred
    add(format_score(adapter_format, 'A8R8G8B8'))
    if not windowed and adapter_format == desktop:
        add(0.1)
    add(1.0)                          # hardware vertex processing wanted and offered
    add(0.1)                          # hardware transform and lighting
    add(1.0)                          # a 1024 x 768 mode of the adapter format
    add(format_score(back_buffer, 'A8R8G8B8'))
    if back_buffer == adapter_format:
        add(0.1)
    add(1.0)                          # multisample type 0 listed
    add(1.0)                          # D24S8 listed
    return total                      # no mode at refresh rate 0

CASES = [
    ('HAL', True, 'X8R8G8B8', 'A8R8G8B8'),
    ('HAL', True, 'X8R8G8B8', 'X8R8G8B8'),
    ('HAL', False, 'X8R8G8B8', 'A8R8G8B8'),
    ('REF', True, 'X8R8G8B8', 'A8R8G8B8'),
]

if __name__ == '__main__':
    for case in CASES:
        s = score(*case)
        print('%s %s %s/%s: %.9g 0x%08X' % (case[0], 'windowed' if case[1] else 'full screen', case[2], case[3], s, bits(s)))
