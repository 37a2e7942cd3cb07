/* dpmsdummy: a display driver for Xorg with its framebuffer in memory and a monitor that only
   records its DPMS level, so that the server's power saving can be watched without hardware
   (the dummy driver offers no DPMS, and the server then leaves the extension out). */
/* The server's configuration comes before any other of its headers. */
#include <xorg-server.h>

#include <fb.h>
#include <micmap.h>
#include <mipointer.h>
#include <picturestr.h>
#include <xf86.h>
#include <xf86_OSproc.h>

#include <stdlib.h>

/* Gives an X server a screen that lives in ordinary memory. The module loader calls setup, which
   registers the driver record; the server then calls probe, which allocates a screen for a
   matching device section and fills in its callbacks. preInit settles depth, colours, memory size
   and modes on the ScrnInfoRec, and screenInit depends on those values to build the fb screen.
   Level changes reach dpmsSet, whose log line is their one record. The mode, frame and VT
   callbacks have no hardware to touch and do nothing. */
#define NAME "dpmsdummy"

static Bool probe(DriverPtr drv, int flags);

static void identify(int flags) {
  (void)flags;
  xf86Msg(X_INFO, NAME ": memory framebuffer with a recorded DPMS level\n");
}

static const OptionInfoRec* options(int chipid, int busid) {
  (void)chipid;
  (void)busid;
  /* The server reads entries up to one with a NULL name, so this lone terminator means no options.
     It is static because the pointer outlives the call. */
  static const OptionInfoRec none[] = {{-1, NULL, OPTV_NONE, {0}, FALSE}};
  return none;
}

/* No console, no VT: the server runs beside the others on this machine. */
static Bool driverFunc(ScrnInfoPtr scrn, xorgDriverFuncOp op, pointer ptr) {
  (void)scrn;
  if (op == GET_REQUIRED_HW_INTERFACES) {
    *(CARD32*)ptr = HW_SKIP_CONSOLE;
    return TRUE;
  }
  return FALSE;
}

static DriverRec driver = {1, NAME,       identify, probe, options, NULL,
                           0, driverFunc, NULL,     NULL,  NULL};

static Bool preInit(ScrnInfoPtr scrn, int flags) {
  /* A detection pass has no configured screen to read, so it returns before confScreen is used. */
  if (flags & PROBE_DETECT) return TRUE;
  scrn->monitor = scrn->confScreen->monitor;
  /* 24 is the depth used when neither the command line nor the configuration sets one. Weight,
     visual and gamma build on it, so it comes first. */
  if (!xf86SetDepthBpp(scrn, 24, 0, 0, Support32bppFb)) return FALSE;
  rgb zeros = {0, 0, 0};
  if (!xf86SetWeight(scrn, zeros, zeros)) return FALSE;
  if (!xf86SetDefaultVisual(scrn, -1)) return FALSE;
  Gamma gzeros = {0.0, 0.0, 0.0};
  if (!xf86SetGamma(scrn, gzeros)) return FALSE;
  scrn->progClock = TRUE;
  /* Counted in KiB: screenInit allocates 16384 * 1024 = 16 MiB, enough for 2048x2048 at 4 bytes a
     pixel. */
  scrn->videoRam = 16384;
  ClockRangePtr clocks = xnfcalloc(sizeof(ClockRange), 1);
  /* Clocks are in kHz, so modes from 11 to 300 MHz pass. */
  clocks->minClock = 11000;
  clocks->maxClock = 300000;
  clocks->clockIndex = -1;
  /* Pitches run from 256 to 4096 pixels. The pitch step is in bits: at 32 bits per pixel, 8 * 32 =
     256 bits, or 8 pixels. This call also sets virtualX and virtualY, which screenInit needs. */
  int n = xf86ValidateModes(scrn, scrn->monitor->Modes, scrn->display->modes, clocks, NULL, 256,
                            4096, 8 * scrn->bitsPerPixel, 128, 4096, scrn->display->virtualX,
                            scrn->display->virtualY, scrn->videoRam * 1024, LOOKUP_BEST_REFRESH);
  if (n <= 0) return FALSE;
  xf86PruneDriverModes(scrn);
  if (!scrn->modes) return FALSE;
  xf86SetCrtcForModes(scrn, 0);
  scrn->currentMode = scrn->modes;
  xf86SetDpi(scrn, 0, 0);
  /* screenInit calls into fb, so a screen without that module is refused here. */
  return xf86LoadSubModule(scrn, "fb") != NULL;
}

static void dpmsSet(ScrnInfoPtr scrn, int level, int flags) {
  (void)flags;
  /* X numbers the levels 0 on, 1 standby, 2 suspend and 3 off. */
  xf86DrvMsg(scrn->scrnIndex, X_INFO, "DPMS level %d\n", level);
}

static Bool saveScreen(ScreenPtr screen, int mode) {
  (void)screen;
  (void)mode;
  return TRUE;
}

static Bool screenInit(ScreenPtr screen, int argc, char** argv) {
  (void)argc;
  (void)argv;
  ScrnInfoPtr scrn = xf86ScreenToScrn(screen);
  void* fb = calloc(1, (size_t)scrn->videoRam * 1024);
  if (!fb) return FALSE;
  /* The visuals must be set up before fbScreenInit, which builds the screen's visual list from
     them. */
  miClearVisualTypes();
  if (!miSetVisualTypes(scrn->depth, miGetDefaultVisualMask(scrn->depth), scrn->rgbBits,
                        scrn->defaultVisual) ||
      !miSetPixmapDepths())
    return FALSE;
  /* Rows are exactly as wide as the virtual screen, without padding. */
  scrn->displayWidth = scrn->virtualX;
  if (!fbScreenInit(screen, fb, scrn->virtualX, scrn->virtualY, scrn->xDpi, scrn->yDpi,
                    scrn->displayWidth, scrn->bitsPerPixel))
    return FALSE;
  for (VisualPtr v = screen->visuals + screen->numVisuals; --v >= screen->visuals;) {
    /* DynamicClass is the low bit, so TrueColor (4) and DirectColor (5) both match. Their masks
       must agree with the ScrnInfoRec before fbPictureInit derives its formats from them. */
    if ((v->class | DynamicClass) == DirectColor) {
      v->offsetRed = scrn->offset.red;
      v->offsetGreen = scrn->offset.green;
      v->offsetBlue = scrn->offset.blue;
      v->redMask = scrn->mask.red;
      v->greenMask = scrn->mask.green;
      v->blueMask = scrn->mask.blue;
    }
  }
  fbPictureInit(screen, 0, 0);
  xf86SetBlackWhitePixels(screen);
  miDCInitialize(screen, xf86GetPointerScreenFuncs());
  if (!miCreateDefColormap(screen)) return FALSE;
  if (!xf86DPMSInit(screen, dpmsSet, 0)) return FALSE;
  screen->SaveScreen = saveScreen;
  return TRUE;
}

static Bool switchMode(ScrnInfoPtr scrn, DisplayModePtr mode) {
  (void)scrn;
  (void)mode;
  return TRUE;
}
static void adjustFrame(ScrnInfoPtr scrn, int x, int y) {
  (void)scrn;
  (void)x;
  (void)y;
}
static Bool enterVT(ScrnInfoPtr scrn) {
  (void)scrn;
  return TRUE;
}
static void leaveVT(ScrnInfoPtr scrn) {
  (void)scrn;
}

static Bool probe(DriverPtr drv, int flags) {
  GDevPtr* sections = NULL;
  const int n = xf86MatchDevice(NAME, &sections);
  Bool found = FALSE;
  if (n <= 0) return FALSE;
  if (flags & PROBE_DETECT) {
    free(sections);
    return TRUE;
  }
  for (int i = 0; i < n; ++i) {
    /* The device has no bus slot, so the claim is tied only to its configuration section. */
    const int entity = xf86ClaimNoSlot(drv, 0, sections[i], TRUE);
    ScrnInfoPtr scrn = xf86AllocateScreen(drv, 0);
    if (!scrn) continue;
    xf86AddEntityToScreen(scrn, entity);
    scrn->driverVersion = 1;
    scrn->driverName = (char*)NAME;
    scrn->name = (char*)NAME;
    scrn->Probe = probe;
    scrn->PreInit = preInit;
    scrn->ScreenInit = screenInit;
    scrn->SwitchMode = switchMode;
    scrn->AdjustFrame = adjustFrame;
    scrn->EnterVT = enterVT;
    scrn->LeaveVT = leaveVT;
    found = TRUE;
  }
  free(sections);
  return found;
}

static pointer setup(pointer module, pointer opts, int* major, int* minor) {
  (void)opts;
  (void)major;
  (void)minor;
  /* HaveDriverFuncs tells the server that the record has a driverFunc member to call. */
  xf86AddDriver(&driver, module, HaveDriverFuncs);
  /* The loader takes NULL for a failed setup, so some non-null value must be returned. */
  return (pointer)1;
}

static XF86ModuleVersionInfo version = {
    NAME, MODULEVENDORSTRING, MODINFOSTRING1,       MODINFOSTRING2,     XORG_VERSION_CURRENT, 1, 0,
    0,    ABI_CLASS_VIDEODRV, ABI_VIDEODRV_VERSION, MOD_CLASS_VIDEODRV, {0, 0, 0, 0}};

/* The loader finds this symbol by name, the module's name followed by ModuleData, so the two must
   change together. */
_X_EXPORT XF86ModuleData dpmsdummyModuleData = {&version, setup, NULL};
