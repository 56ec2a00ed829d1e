/*
 * Finds the per-thread FontCache for a painter's font and device. A short most-recent-first list
 * is searched by font equality first. On a miss, a hash keyed by the font's key string and the
 * device's type and logical resolutions is searched, and a cache is created if none is there. Both
 * stores are thread_local, so each thread builds its own caches.
 */
#include "templates/GlyphCache.h"

#include <algorithm>
#include <array>
#include <vector>

namespace GlyphCache {

std::shared_ptr<FontCache> fontCache(const QPainter& painter) {
    struct Recent {
        QFont font;
        std::array<int, 3> device;
        std::shared_ptr<FontCache> cache;
    };
    thread_local QHash<QString, std::shared_ptr<FontCache>> caches;
    // The fonts of the last few items, most recent first: a bill's items take turns among a few.
    thread_local std::vector<Recent> recent;
    QPaintDevice* device = painter.device();
    const QFont& font = painter.font();
    const std::array<int, 3> deviceKey = {device ? device->devType() : 0, device ? device->logicalDpiX() : 0,
                                          device ? device->logicalDpiY() : 0};
    const auto found = std::find_if(recent.begin(), recent.end(),
                                    [&](const Recent& r) { return r.device == deviceKey && r.font == font; });
    if (found != recent.end()) {
        // Moving the hit to the front keeps the list most recent first, so the entry dropped at
        // eight is always the least recently used.
        std::rotate(recent.begin(), found, found + 1);
    } else {
        const QString key = font.key() + QLatin1Char('|') + QString::number(deviceKey[0]) + QLatin1Char('|') +
                            QString::number(deviceKey[1]) + QLatin1Char('|') + QString::number(deviceKey[2]);
        auto it = caches.find(key);
        if (it == caches.end()) {
            // A long session with many fonts starts over rather than growing without end.
            if (caches.size() >= 64) {
                caches.clear();
                recent.clear();
            }
            it = caches.insert(key, std::make_shared<FontCache>(font, device));
        }
        if (recent.size() >= 8)
            recent.pop_back();
        recent.insert(recent.begin(), Recent{font, deviceKey, it.value()});
    }
    const std::shared_ptr<FontCache>& cache = recent.front().cache;
    // A cache found through another device of the same type and resolution is pointed at this
    // painter's device before it shapes anything new.
    cache->device = device;
    return cache;
}

} // namespace GlyphCache
