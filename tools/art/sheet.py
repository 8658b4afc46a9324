"""Contact sheet: every picture rasterised by SDL2_image (the same SVG
renderer the app uses) and laid out in rows by family, as one PNG."""
import ctypes
import os

_FMT_RGBA32 = 0x16762004


class _Rect(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("w", ctypes.c_int), ("h", ctypes.c_int)]


def _libs():
    sdl = ctypes.CDLL("libSDL2-2.0.so.0")
    img = ctypes.CDLL("libSDL2_image-2.0.so.0")
    img.IMG_Load.restype = ctypes.c_void_p
    img.IMG_Load.argtypes = [ctypes.c_char_p]
    img.IMG_SavePNG.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    sdl.SDL_CreateRGBSurfaceWithFormat.restype = ctypes.c_void_p
    sdl.SDL_CreateRGBSurfaceWithFormat.argtypes = [ctypes.c_uint32, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_uint32]
    sdl.SDL_UpperBlitScaled.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.POINTER(_Rect)]
    sdl.SDL_FillRect.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint32]
    sdl.SDL_FreeSurface.argtypes = [ctypes.c_void_p]
    sdl.SDL_GetError.restype = ctypes.c_char_p
    return sdl, img


def contact_sheet(paths, out, cell=96, cols=24):
    """Each picture scaled to fit a cell (aspect kept), families start new rows."""
    sdl, img = _libs()
    groups = {}
    for p in paths:
        groups.setdefault(os.path.dirname(p), []).append(p)
    rows = sum((len(v) + cols - 1) // cols for v in groups.values())
    sheet = sdl.SDL_CreateRGBSurfaceWithFormat(0, cols * cell, rows * int(cell * 1.6), 32, _FMT_RGBA32)
    sdl.SDL_FillRect(sheet, None, 0xFF302838)
    row = 0
    ch = int(cell * 1.6)
    for folder in sorted(groups):
        for i, p in enumerate(sorted(groups[folder])):
            if i and i % cols == 0:
                row += 1
            surf = img.IMG_Load(p.encode())
            if not surf:
                raise SystemExit(f"SDL2_image cannot read {p}: {sdl.SDL_GetError().decode()}")
            w = ctypes.cast(surf + 16, ctypes.POINTER(ctypes.c_int))[0]
            h = ctypes.cast(surf + 20, ctypes.POINTER(ctypes.c_int))[0]
            k = min((cell - 4) / w, (ch - 4) / h)
            r = _Rect((i % cols) * cell + (cell - int(w * k)) // 2, row * ch + (ch - int(h * k)) // 2, int(w * k), int(h * k))
            sdl.SDL_UpperBlitScaled(surf, None, sheet, ctypes.byref(r))
            sdl.SDL_FreeSurface(surf)
        row += 1
    if img.IMG_SavePNG(sheet, out.encode()) != 0:
        raise SystemExit(f"cannot write {out}")
    sdl.SDL_FreeSurface(sheet)
