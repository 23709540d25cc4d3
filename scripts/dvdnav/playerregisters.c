/* Compiled into the player's own static libdvdnav by scripts/build-dvdnav, against the configured
 * source tree of the same release, so the layout of the library's state is the compiler's, not a
 * guess of ours. libdvdnav 6.1.1 sets only the region and the three language registers from
 * outside; a stand-alone player also announces its parental level, country, display and sound
 * capabilities, and discs branch on them from their first-play program on. */
#include "config.h"

#include <inttypes.h>
#include <limits.h>
#include <pthread.h>
#include <string.h>
#include <sys/time.h>
#include "dvdnav/dvdnav.h"
#include <dvdread/nav_types.h>
#include <dvdread/ifo_types.h>
#include "vm/decoder.h"
#include "vm/vm.h"
#include "dvdnav_internal.h"

int cordalune_dvdnav_set_player_register(dvdnav_t *nav, int index, uint16_t value)
{
    /* The registers a player owns; the disc's own (streams, title, button...) stay the VM's. */
    if (!nav || !nav->vm)
        return 0;
    if (index != 12 && index != 13 && index != 14 && index != 15)
        return 0;
    pthread_mutex_lock(&nav->vm_lock);
    nav->vm->state.registers.SPRM[index] = value;
    pthread_mutex_unlock(&nav->vm_lock);
    return 1;
}

int cordalune_dvdnav_player_register(dvdnav_t *nav, int index)
{
    if (!nav || !nav->vm || index < 0 || index > 23)
        return -1;
    pthread_mutex_lock(&nav->vm_lock);
    const int value = nav->vm->state.registers.SPRM[index];
    pthread_mutex_unlock(&nav->vm_lock);
    return value;
}

/* Whether the disc's navigation was stopped for breaking a rule (scripts/dvdnav/02-*.patch) since
 * the machine last started: a stop the disc did not ask for, which the player says in words. */
int cordalune_dvdnav_navigation_broken(dvdnav_t *nav)
{
    if (!nav || !nav->vm)
        return 0;
    pthread_mutex_lock(&nav->vm_lock);
    const int broken = nav->vm->navigation_broken;
    pthread_mutex_unlock(&nav->vm_lock);
    return broken;
}
