/* Presses keys on a KWin desktop as its keyboard would, through KWin's
 * fake-input protocol: one line per key on standard input, "<evdev code>
 * <1 down | 0 up>", acknowledged with "ok" once the compositor has it.
 * KWin lends the protocol only to programs whose desktop entry asks for it
 * (X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input). */

#include "fake-input-client-protocol.h"

#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

static struct org_kde_kwin_fake_input *fake;

static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener listener = {global, global_remove};

int main(void)
{
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "no Wayland display\n");
        return 2;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, NULL);
    wl_display_roundtrip(display);
    if (!fake) {
        fprintf(stderr, "the compositor lends no fake input (version 4) to this program\n");
        return 3;
    }
    org_kde_kwin_fake_input_authenticate(fake, "Velto tests", "press keys as the user");
    wl_display_roundtrip(display);
    printf("ready\n");
    fflush(stdout);
    unsigned code = 0;
    unsigned state = 0;
    while (scanf("%u %u", &code, &state) == 2) {
        org_kde_kwin_fake_input_keyboard_key(fake, code, state ? 1 : 0);
        if (wl_display_roundtrip(display) < 0) {
            fprintf(stderr, "the compositor went away\n");
            return 4;
        }
        printf("ok\n");
        fflush(stdout);
    }
    return 0;
}
