// Makes an animated WebP gift effect for the stand-in service: rings and
// sparks of one colour that grow from the bottom centre and fade, drawn on a
// transparent canvas.
//   gift-webp OUT WIDTH HEIGHT FRAMES FRAME_MS RRGGBB
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webp/encode.h>
#include <webp/mux.h>

static void draw(uint32_t *argb, int w, int h, int frame, int frames, uint32_t rgb)
{
    // Runs from 0 to 1, both ends included: five frames give 0, 0.25, 0.5, 0.75 and 1. A single
    // frame gets 0 instead of a division by zero.
    const double t = (double)frame / (frames > 1 ? frames - 1 : 1);
    const double cx = w / 2.0, cy = h * 0.62;
    const double maxR = (w < h ? w : h) * 0.46;
    // Grows from 15% to all of maxR: on a 400 x 400 canvas from 27.6 to 184 pixels.
    const double ring = maxR * (0.15 + 0.85 * t);
    const double spin = t * 6.2831853;
    // Full strength up to t = 0.8, then down in a line: 0.5 at t = 0.9 and nothing at 1.
    const double fade = t < 0.8 ? 1.0 : (1.0 - t) / 0.2;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = x - cx, dy = y - cy;
            const double r = sqrt(dx * dx + dy * dy);
            const double a = atan2(dy, dx);
            double alpha = 0;
            // The growing ring.
            const double d = fabs(r - ring);
            if (d < 10)
                alpha = 1.0 - d / 10;
            // Eight sparks turning around the centre.
            const double petal = cos(8 * (a + spin));
            if (r < ring * 0.8 && petal > 0.92)
                alpha = fmax(alpha, (petal - 0.92) / 0.08 * (1.0 - r / ring));
            // A soft core.
            if (r < maxR * 0.18)
                alpha = fmax(alpha, 0.6 * (1.0 - r / (maxR * 0.18)));
            alpha *= fade;
            // Rounds to the nearest step, so 0.5 becomes 128. Pixels that round to 0 are stored
            // without colour, which makes all transparent pixels equal.
            const uint32_t A = (uint32_t)(alpha * 255.0 + 0.5);
            argb[y * w + x] = A ? (A << 24) | rgb : 0;
        }
    }
}

int main(int argc, char **argv)
{
    if (argc != 7) {
        fprintf(stderr, "usage: %s OUT WIDTH HEIGHT FRAMES FRAME_MS RRGGBB\n", argv[0]);
        return 2;
    }
    const int w = atoi(argv[2]), h = atoi(argv[3]), frames = atoi(argv[4]), ms = atoi(argv[5]);
    // The mask leaves the top byte free for the alpha that draw puts there.
    const uint32_t rgb = (uint32_t)strtoul(argv[6], NULL, 16) & 0xFFFFFF;
    if (w < 1 || h < 1 || w > 4096 || h > 4096 || frames < 1 || ms < 0)
        return 2;

    WebPAnimEncoderOptions options;
    WebPConfig config;
    if (!WebPAnimEncoderOptionsInit(&options) || !WebPConfigInit(&config))
        return 1;
    options.anim_params.loop_count = 1;
    config.quality = 70;
    config.method = 2;
    WebPAnimEncoder *encoder = WebPAnimEncoderNew(w, h, &options);
    WebPPicture picture;
    if (!encoder || !WebPPictureInit(&picture))
        return 1;
    // Set before the allocation, which goes by it and the size to make the argb buffer that draw
    // fills.
    picture.use_argb = 1;
    picture.width = w;
    picture.height = h;
    if (!WebPPictureAlloc(&picture))
        return 1;
    int at = 0;
    for (int i = 0; i < frames; ++i) {
        draw(picture.argb, w, h, i, frames, rgb);
        if (!WebPAnimEncoderAdd(encoder, &picture, at, &config)) {
            fprintf(stderr, "frame %d: %s\n", i, WebPAnimEncoderGetError(encoder));
            return 1;
        }
        at += ms;
    }
    // A null frame closes the animation, and its time gives the last frame a duration: three
    // frames of 40 ms start at 0, 40 and 80 and end at 120.
    WebPAnimEncoderAdd(encoder, NULL, at, NULL);
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(encoder, &data))
        return 1;
    FILE *out = fopen(argv[1], "wb");
    // The result of fclose counts too, as buffered bytes may fail to be written only then.
    if (!out || fwrite(data.bytes, 1, data.size, out) != data.size || fclose(out) != 0)
        return 1;
    WebPDataClear(&data);
    WebPPictureFree(&picture);
    WebPAnimEncoderDelete(encoder);
    return 0;
}
