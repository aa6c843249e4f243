// Drawing an image: the common end of every path, the queue that waits
// for the whole screen's redraw, drawing onto a polygon and the cursor.

#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "graphics/cursorman.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// The colour a new buffer is filled with where the game names none.
const int kDefaultTransparentColor = 5;

} // End of anonymous namespace

// The same value fills a buffer in drawWizImage and marks the pixels drawWizPolygonTransform
// leaves out. Both must ask here, or the unpainted parts of an image would come out as a solid
// block.
int Wiz::transparentColorOrDefault() const {
	return VAR_EXISTS(_vm->VAR_WIZ_TCOLOR) ? _vm->VAR(_vm->VAR_WIZ_TCOLOR) : kDefaultTransparentColor;
}

// Gives -1 when the game has no such variable or when the state carries a TRNS block; the raw
// decoders then store every visible pixel. Otherwise pixels of the variable's colour are left out.
int Wiz::rawTransparentColor(int resNum, int state) {
	if (!VAR_EXISTS(_vm->VAR_WIZ_TCOLOR) || stateBlock(MKTAG('T', 'R', 'N', 'S'), resNum, state))
		return -1;
	return _vm->VAR(_vm->VAR_WIZ_TCOLOR);
}

WizSurface Wiz::screenSurface(bool foreground) {
	VirtScreen *vs = &_vm->_virtScreens[kMainVirtScreen];
	WizSurface s;
	s.pixels = foreground || !vs->backBuf ? vs->getPixels(0, 0) : vs->getBackPixels(0, 0);
	s.w = vs->w;
	s.h = vs->h;
	s.pitch = vs->pitch;
	return s;
}

// Points the surface straight into state 0 of the loaded image, so drawing on it changes the
// resource itself and the pixels are not the caller's to free. A missing or unusable header stops
// the engine.
bool Wiz::destinationImage(int dstResNum, WizSurface *s) {
	Header h;
	WizBlock wizd;
	if (!readHeader(dstResNum, 0, &h, &wizd, "dstPtr"))
		error("Assertion failed dstPtr (%s, %d)", __FILE__, __LINE__);
	if (h.comp != kWizRaw) {
		// Only uncompressed pixels can be drawn into.
		warning("Image %d of compression %d cannot be drawn into", dstResNum, h.comp);
		return false;
	}
	s->pixels = const_cast<byte *>(wizd.data);
	s->w = h.w;
	s->h = h.h;
	s->pitch = h.w;
	return true;
}

// Returns a buffer only with kWIFToBuffer, and then the caller must free it. Every other path
// returns 0, after a successful drawing as well as after a failed one.
byte *Wiz::drawWizImage(int resNum, int state, int x1, int y1, int zorder, int shadow, int field_390,
                        const Common::Rect *clipBox, int flags, int dstResNum, int palette) {
	debug(3,
	      "drawWizImage(resNum %d, x1 %d y1 %d flags 0x%X zorder %d shadow %d field_390 %d dstResNum %d palette %d)",
	      resNum, x1, y1, flags, zorder, shadow, field_390, dstResNum, palette);
	const byte *table = _vm->wizColorTable(palette);
	const byte *xmap = 0;
	if (shadow) {
		// The blend table has 256 rows of 256 entries. A shorter one stops the engine, since
		// BlendWriter indexes it without a check.
		uint32 size;
		const byte *data = imageResource(shadow, &size);
		const WizBlock x = data ? findResourceData(MKTAG('X', 'M', 'A', 'P'), data, size) : WizBlock{0, 0};
		if (!x || x.size < 65536)
			error("Assertion failed xmapPtr (%s, %d)", __FILE__, __LINE__);
		xmap = x.data;
	}
	uint32 dataSize;
	if (!imageResource(resNum, &dataSize))
		error("Assertion failed dataPtr (%s, %d)", __FILE__, __LINE__);
	Header h;
	WizBlock wizd;
	if (!readHeader(resNum, state, &h, &wizd, "drawWizImage"))
		return 0;
	debug(3, "wiz_header.comp = %d wiz_header.w = %d wiz_header.h = %d", h.comp, h.w, h.h);

	if (flags & kWIFSetPalette) {
		const WizBlock rgbs = stateBlock(MKTAG('R', 'G', 'B', 'S'), resNum, state);
		if (!rgbs || rgbs.size < 768)
			error("Assertion failed pal (%s, %d)", __FILE__, __LINE__);
		_vm->setPaletteFromPtr(rgbs.data, 256);
	}
	if (flags & kWIFRemap) {
		const WizBlock rmap = stateBlock(MKTAG('R', 'M', 'A', 'P'), resNum, state);
		if (!rmap || rmap.size < 4 + 256)
			error("Assertion failed rmap (%s, %d)", __FILE__, __LINE__);
		// From version 81 a block that opens with this mark is used as it stands. Otherwise
		// remapHEPalette is given the image's own colours and the entries behind the four leading
		// bytes, which lie in the resource itself.
		if (_vm->_game.heversion < 81 || READ_BE_UINT32(rmap.data) != 0x01234567) {
			const WizBlock rgbs = stateBlock(MKTAG('R', 'G', 'B', 'S'), resNum, state);
			if (!rgbs || rgbs.size < 768)
				error("Assertion failed rgbs (%s, %d)", __FILE__, __LINE__);
			_vm->remapHEPalette(rgbs.data, const_cast<byte *>(rmap.data) + 4);
		}
		table = rmap.data + 4;
	}
	if (flags & kWIFPrint)
		error("WizImage printing is unimplemented");

	WizSurface dst;
	byte *buffer = 0;
	if (flags & kWIFToBuffer) {
		if (!h.w || !h.h)
			return 0;
		if (h.w * h.h > kMaxImageBytes) {
			warning("drawWizImage: image %d of %dx%d is too large for a buffer", resNum, h.w, h.h);
			return 0;
		}
		buffer = (byte *)malloc(h.w * h.h);
		if (!buffer) {
			warning("drawWizImage: no memory for a %dx%d image", h.w, h.h);
			return 0;
		}
		// Pixels that the decoders skip keep this colour, by which a later user of the buffer can
		// tell them from drawn ones.
		memset(buffer, transparentColorOrDefault(), h.w * h.h);
		dst.pixels = buffer;
		dst.w = dst.pitch = h.w;
		dst.h = h.h;
	} else if (dstResNum) {
		if (!destinationImage(dstResNum, &dst))
			return 0;
	} else {
		dst = screenSurface(flags & kWIFForeground);
	}

	Common::Rect clip(0, 0, dst.w, dst.h);
	// A caller's clip box replaces the override rectangle; the two are never combined. One that
	// misses the surface ends the call before any pixel is written.
	const Common::Rect *limit = clipBox ? clipBox : (_rectOverrideEnabled ? &_rectOverride : 0);
	if (limit) {
		if (!limit->isValidRect() || !clip.intersects(*limit)) {
			free(buffer);
			return 0;
		}
		clip.clip(*limit);
	}

	const int transColor = rawTransparentColor(resNum, state);
	switch (h.comp) {
	case kWizRLE:
		// With a z-plane flag the run-length codes change mask bits and no pixels. Skipped pixels
		// leave the mask alone (0), drawn ones set their bit (2) or clear it (1), and set wins
		// when both flags are given.
		if (flags & (kWIFZPlaneSet | kWIFZPlaneClear)) {
			uint32 maskSize = 0;
			byte *mask = _vm->zPlaneMask(1, &maskSize);
			if (mask)
				copyImageToMask(mask, maskSize, wizd.data, wizd.size, dst.w, dst.h, x1, y1, h.w, h.h, &clip, 0,
				                (flags & kWIFZPlaneSet) ? 2 : 1);
		} else {
			copyWizImage(dst.pixels, wizd.data, wizd.size, dst.pitch, dst.h, x1, y1, h.w, h.h, &clip, flags, table,
			             xmap);
		}
		break;
	case kWizRaw:
		copyRawImage(dst.pixels, wizd.data, wizd.size, dst.pitch, dst.h, x1, y1, h.w, h.h, &clip, flags, table,
		             transColor);
		break;
	case kWiz16Bit:
		copy16BitRawImage(dst.pixels, wizd.data, wizd.size, dst.pitch, dst.h, x1, y1, h.w, h.h, &clip, flags, table,
		                  transColor);
		break;
	default:
		error("drawWizImage: Unhandled wiz compression type %d", h.comp);
	}

	if (buffer || dstResNum)
		return buffer;
	Common::Rect drawn;
	Common::Rect srcRect;
	// Clips once more with the same input to learn which part of the screen changed. The result
	// can be true with an empty rectangle, hence the second test.
	if (computeClipRects(dst.w, dst.h, x1, y1, h.w, h.h, &clip, srcRect, drawn) && !drawn.isEmpty()) {
		if ((flags & kWIFForeground) && !(flags & kWIFRestore))
			_vm->markRectAsDirty(kMainVirtScreen, drawn.left, drawn.right, drawn.top, drawn.bottom + 1);
		else
			_vm->restoreBackgroundRect(drawn);
	}
	return 0;
}

// When the fixed array is full the new image is dropped and those already waiting stay.
void Wiz::queueImage(const WizImage &wi) {
	if (_imagesNum >= NUM_IMAGES) {
		warning("Wiz image queue full: image %d dropped", wi.resNum);
		return;
	}
	_images[_imagesNum++] = wi;
}

void Wiz::displayWizImage(WizImage *pwi) {
	if (_vm->_fullRedraw) {
		WizImage wi = *pwi;
		wi.zorder = wi.shadow = wi.field_390 = wi.palette = 0;
		queueImage(wi);
	} else if (pwi->flags & kWIFPolygon) {
		// For a polygon image x1 carries the polygon's id, not a position.
		drawWizPolygon(pwi->resNum, pwi->state, pwi->x1, pwi->flags, 0, 0, 0);
	} else {
		drawWizImage(pwi->resNum, pwi->state, pwi->x1, pwi->y1, 0, 0, 0, 0, pwi->flags, 0, 0);
	}
}

// A field of params counts only when its bit in processFlags is set; otherwise a neutral value is
// used, such as 256 for an unscaled image. Remapping precedes the queue test so that a queued
// image keeps kWIFRemap.
void Wiz::displayWizComplexImage(const WizParameters *params) {
	const int32 pf = params->processFlags;
	int sourceImage = 0;
	if (pf & kWPFSourceImage) {
		sourceImage = params->sourceImage;
		debug(0, "displayWizComplexImage() unhandled flag 0x80000");
	}
	const int palette = (pf & kWPFPalette) ? params->img.palette : 0;
	const int scale = (pf & kWPFScale) ? params->scale : 256;
	const int angle = (pf & kWPFRotate) ? params->angle : 0;
	const int state = (pf & kWPFNewState) ? params->img.state : 0;
	int flags = (pf & kWPFNewFlags) ? params->img.flags : 0;
	const int po_x = (pf & kWPFPosition) ? params->img.x1 : 0;
	const int po_y = (pf & kWPFPosition) ? params->img.y1 : 0;
	const int shadow = (pf & kWPFShadow) ? params->img.shadow : 0;
	int field_390 = 0;
	if (pf & kWPFField390) {
		field_390 = params->img.field_390;
		debug(0, "displayWizComplexImage() unhandled flag 0x200000");
	}
	const Common::Rect *clip = (pf & kWPFClipBox) ? &params->box : 0;
	const int dstResNum = (pf & kWPFDstResNum) ? params->dstResNum : 0;

	if (pf & kWPFRemap) {
		remapImagePalette(params);
		flags |= kWIFRemap;
	}
	// Only screen drawings wait for the redraw; one into another image is done at once. The queue
	// entry carries no source image, scale or angle, so those commands stop the engine here.
	if (_vm->_fullRedraw && dstResNum == 0) {
		if (sourceImage != 0 || (pf & (kWPFScale | kWPFRotate)))
			error("Can't do this command in the enter script.");
		WizImage wi = {params->img.resNum, po_x, po_y, params->img.zorder, state, flags, shadow, field_390, palette};
		queueImage(wi);
	} else if (sourceImage != 0) {
		// Drawing from another image is not drawn.
	} else if (pf & (kWPFScale | kWPFRotate)) {
		drawWizScaledRotated(params->img.resNum, state, po_x, po_y, shadow, angle, scale, clip, flags, dstResNum,
		                     palette);
	} else if (flags & kWIFPolygon) {
		drawWizPolygon(params->img.resNum, state, po_x, flags, shadow, dstResNum, palette);
	} else {
		drawWizImage(params->img.resNum, state, po_x, po_y, params->img.zorder, shadow, field_390, clip, flags,
		             dstResNum, palette);
	}
}

// Draws in the order of queuing, so later images cover earlier ones. It avoids displayWizImage,
// which would queue each image again while _fullRedraw is set.
void Wiz::drawQueuedImages() {
	for (int i = 0; i < _imagesNum; i++) {
		const WizImage &wi = _images[i];
		if (wi.flags & kWIFPolygon)
			drawWizPolygon(wi.resNum, wi.state, wi.x1, wi.flags, wi.shadow, 0, wi.palette);
		else
			drawWizImage(wi.resNum, wi.state, wi.x1, wi.y1, wi.zorder, wi.shadow, wi.field_390, 0, wi.flags, 0,
			             wi.palette);
	}
	_imagesNum = 0;
}

void Wiz::drawWizPolygon(int resNum, int state, int id, int flags, int shadow, int dstResNum, int palette) {
	int i;
	for (i = 0; i < NUM_POLYGONS; i++) {
		if (_polygons[i].id == id)
			break;
	}
	if (i == NUM_POLYGONS)
		error("Polygon %d is not defined", id);
	if (_polygons[i].numVerts != 5)
		error("Invalid point count %d for Polygon %d", _polygons[i].numVerts, id);
	Common::Point corners[4];
	memcpy(corners, _polygons[i].vert, sizeof(corners));
	drawWizPolygonTransform(resNum, state, corners, flags, shadow, dstResNum, palette);
}

// Works out the corners clockwise from the top left, with the image's centre at (0, 0). Scaling
// and turning must come before the shift to x and y, or they would act around the wrong point.
// From version 99, a 100x50 image at scale 512 and angle 0 starts with x from -50 to 49 and y from
// -25 to 24, which become -100 to 98 and -50 to 48.
void Wiz::transformImageCorners(int resNum, int state, int x, int y, int angle, int scale, Common::Point *points) {
	int32 w = 0, h = 0;
	getImageSize(resNum, state, w, h);
	const int hw = w / 2, hh = h / 2;
	// Before HE 99 the top corners took half the width as their height.
	const int top = _vm->_game.heversion >= 99 ? -hh : -hw;
	const int xs[4] = {-hw, hw - 1, hw - 1, -hw};
	const int ys[4] = {top, top, hh - 1, hh - 1};
	for (int i = 0; i < 4; i++) {
		int px = xs[i], py = ys[i];
		// A script's scale may be any 32-bit value: the corner is cut to
		// 16 bits, not the product.
		if (scale != 0 && scale != 256) {
			px = (int)((int64)px * scale / 256);
			py = (int)((int64)py * scale / 256);
		}
		points[i] = Common::Point((int16)px, (int16)py);
	}
	if (angle)
		rotatePolygonPoints(points, 4, angle);
	for (int i = 0; i < 4; i++) {
		points[i].x = (int16)((uint32)points[i].x + (uint32)x);
		points[i].y = (int16)((uint32)points[i].y + (uint32)y);
	}
}

void Wiz::drawWizScaledRotated(int resNum, int state, int x, int y, int shadow, int angle, int scale,
                               const Common::Rect *clip, int flags, int dstResNum, int palette) {
	Common::Point points[4];
	// Here x and y place the image's centre, unlike drawWizImage, where they place its top left
	// corner.
	transformImageCorners(resNum, state, x, y, angle, scale, points);
	drawWizPolygonTransform(resNum, state, points, flags, shadow, dstResNum, palette);
}

// Draws the image stretched onto four corners, given clockwise from the image's top left. The
// outline's edges give each row a left and a right end with the source pixel belonging to each,
// and the row is filled by stepping between them.
void Wiz::drawWizPolygonTransform(int resNum, int state, Common::Point *wp, int flags, int shadow, int dstResNum,
                                  int palette) {
	debug(3, "drawWizPolygonTransform(resNum %d, flags 0x%X, shadow %d dstResNum %d palette %d)", resNum, flags,
	      shadow, dstResNum, palette);
	if (flags & 0x800000)
		debug(0, "drawWizPolygonTransform() unhandled flag 0x800000");
	// This temporary buffer belongs to this method: each way out below has to free it.
	byte *srcWizBuf = drawWizImage(resNum, state, 0, 0, 0, shadow, 0, 0, kWIFToBuffer, 0, palette);
	if (!srcWizBuf)
		return;
	const int transColor = transparentColorOrDefault();
	WizSurface dst;
	if (dstResNum) {
		if (!destinationImage(dstResNum, &dst)) {
			free(srcWizBuf);
			return;
		}
	} else {
		dst = screenSurface(flags & kWIFForeground);
	}
	int32 wizW = 0, wizH = 0;
	getImageSize(resNum, state, wizW, wizH);
	// The source corners match wp one by one. They name the last pixels, not the edges behind
	// them, so interpolation stays within the image.
	const Common::Point bbox[4] = {Common::Point(0, 0), Common::Point(wizW - 1, 0),
	                               Common::Point(wizW - 1, wizH - 1), Common::Point(0, wizH - 1)};

	int16 xmin = wp[0].x, xmax = wp[0].x, ymin = wp[0].y, ymax = wp[0].y;
	for (int i = 1; i < 4; i++) {
		xmin = MIN(wp[i].x, xmin);
		xmax = MAX(wp[i].x, xmax);
		ymin = MIN(wp[i].y, ymin);
		ymax = MAX(wp[i].y, ymax);
	}
	struct Span {
		int32 left, right;
		Common::Point leftSrc, rightSrc;
	};
	const int rows = ymax - ymin + 1;
	Span *spans = (Span *)malloc(rows * sizeof(Span));
	if (!spans) {
		free(srcWizBuf);
		return;
	}
	for (int i = 0; i < rows; i++) {
		spans[i].left = 0x7FFFFFFF;
		spans[i].right = (int32)0x80000000;
	}
	for (int i = 0; i < 4; i++) {
		const Common::Point &pa = wp[i], &pb = wp[(i + 1) & 3];
		const Common::Point &ca = bbox[i], &cb = bbox[(i + 1) & 3];
		// Counts both end rows, so a level edge gives 1 and never divides by zero. From (0, 0) to
		// (10, 4) dy is 5 and the step is 2, which visits x at 0, 2, 4, 6 and 8; the next edge
		// starts at the end corner.
		const int dy = ABS(pb.y - pa.y) + 1;
		// Corners of a scaled image may lie the whole 16-bit range apart:
		// the 16.16 steps need more than 32 bits.
		const int64 xStep = (int64)(pb.x - pa.x) * 65536 / dy;
		const int64 sxStep = (int64)(cb.x - ca.x) * 65536 / dy;
		const int64 syStep = (int64)(cb.y - ca.y) * 65536 / dy;
		int64 x = (int64)pa.x * 65536, sx = (int64)ca.x * 65536, sy = (int64)ca.y * 65536;
		int row = pa.y - ymin;
		const int rowStep = pa.y < pb.y ? 1 : -1;
		for (int s = 0; s < dy; s++, row += rowStep) {
			const int32 px = (int32)(x >> 16);
			Span &sp = spans[row];
			const Common::Point src((int16)(sx >> 16), (int16)(sy >> 16));
			if (px < sp.left) {
				sp.left = px;
				sp.leftSrc = src;
			}
			if (px > sp.right) {
				sp.right = px;
				sp.rightSrc = src;
			}
			x += xStep;
			sx += sxStep;
			sy += syStep;
		}
	}
	const uint32 srcSize = (uint32)(wizW * wizH);
	for (int row = 0; row < rows; row++) {
		const int y = ymin + row;
		if (y < 0 || y >= dst.h)
			continue;
		const Span &sp = spans[row];
		const int32 x1c = MAX<int32>(sp.left, 0);
		const int32 x2c = MIN<int32>(sp.right, dst.w - 1);
		if (x1c > x2c)
			continue;
		// The steps use the full span and not the clipped one, so clipping does not change the
		// scale. A span of 16 pixels showing source columns 0 to 7 steps by 7 * 65536 / 16 =
		// 28672, or 0.4375 of a pixel.
		const int32 width = sp.right - sp.left + 1;
		const int32 dx = (int32)(sp.rightSrc.x - sp.leftSrc.x) * 65536 / width;
		const int32 dyS = (int32)(sp.rightSrc.y - sp.leftSrc.y) * 65536 / width;
		int32 sx = sp.leftSrc.x * 65536, sy = sp.leftSrc.y * 65536;
		// The source position must move on by as many steps as were cut off, or the picture would
		// shift. With left at -3 drawing starts three steps in.
		if (x1c > sp.left) {
			sx += dx * (x1c - sp.left);
			sy += dyS * (x1c - sp.left);
		}
		byte *d = dst.pixels + y * dst.pitch + x1c;
		for (int32 x = x1c; x <= x2c; x++, sx += dx, sy += dyS) {
			const uint32 offs = (uint32)(sy >> 16) * wizW + (sx >> 16);
			// The signs are tested apart because a negative column could still give an offset
			// inside the buffer, taken from the row above.
			if ((sy >> 16) < 0 || (sx >> 16) < 0 || offs >= srcSize) {
				free(spans);
				free(srcWizBuf);
				error("Assertion failed src_offs < wizW * wizH (%s, %d)", __FILE__, __LINE__);
			}
			const byte c = srcWizBuf[offs];
			if (c != transColor)
				*d = c;
			d++;
		}
	}
	const Common::Rect bound(xmin, ymin, xmax + 1, ymax + 1);
	if (flags & kWIFForeground)
		_vm->markRectAsDirty(kMainVirtScreen, bound.left, bound.right, bound.top, bound.bottom);
	else
		_vm->restoreBackgroundRect(bound);
	free(spans);
	free(srcWizBuf);
}

void Wiz::setCursorFromWizImage(int resNum) {
	int32 x = 0, y = 0, w = 0, h = 0;
	getImageSpot(resNum, 0, x, y);
	x = CLIP<int32>(x, 0, 32);
	y = CLIP<int32>(y, 0, 32);
	getImageSize(resNum, 0, w, h);
	// Checked before decoding, so an image too large leaves the current cursor and its hotspot as
	// they were.
	if (w * h > KlermEngine::kCursorImageSize) {
		warning("setCursorFromWizImage: image %d of %dx%d is too big for a cursor", resNum, w, h);
		return;
	}
	byte *cursor = drawWizImage(resNum, 0, 0, 0, 0, 0, 0, 0, kWIFToBuffer, 0, 0);
	if (!cursor)
		return;
	_vm->setCursorHotspot(x, y);
	_vm->grabCursor(cursor, w, h, w);
	CursorMan.disableCursorPalette(true);
	free(cursor);
}

} // End of namespace Klerm
