import { Suspense, useEffect, useState } from "react";
import { HashRouter, Navigate, Route, Routes } from "react-router-dom";
import { AppShell } from "./components/layout/AppShell";
import { BusyIndicator } from "./components/ui/busy-indicator";
import { ScreenBoundary } from "./components/layout/ScreenBoundary";
import { NoticeArea } from "./components/ui/notice";
import { FullSpinner } from "./components/ui/spinner";
import { RouteContext } from "./lib/routeContext";
import { ONBOARDING_PAGE, ROUTES, preloadScreen } from "./routes";
import { setCurrentClub, setOnboarded, setTheme, useAppState } from "./store/appState";
import { getAppPreference } from "./api/settings";
import { pickStartClub, storedTheme } from "./lib/startClub";
import { clubStore, fetchClubs } from "./store/clubStore";
import { notify } from "./store/notices";
import { explainError } from "./lib/errors";

function OnboardingRoute() {
  const onboarded = useAppState((s) => s.isOnboarded);
  const Page = ONBOARDING_PAGE;
  if (onboarded) return <Navigate to="/" replace />;
  return (
    <ScreenBoundary>
      <Suspense fallback={<FullSpinner text="Wird geladen..." />}>
        <Page />
      </Suspense>
    </ScreenBoundary>
  );
}

function WorkingArea() {
  const onboarded = useAppState((s) => s.isOnboarded);
  return onboarded ? <AppShell /> : <Navigate to="/onboarding" replace />;
}

export function App() {
  const [ready, setReady] = useState(false);

  useEffect(() => {
    let live = true;
    // The first screen's code loads while the program answers the club list, not after it.
    preloadScreen(window.location.hash.replace(/^#/, "") || "/");
    // Kept preferences; without them (or when they cannot be read) the defaults hold.
    const preferred = getAppPreference("current_club_id").catch(() => null);
    // The kept colour scheme, else the system's; applied at once either way.
    void setTheme("system");
    void getAppPreference("theme")
      .then((t) => {
        if (live && t) void setTheme(storedTheme(t));
      })
      .catch(() => undefined);
    void Promise.all([fetchClubs(), preferred]).then(([, preferredId]) => {
      if (!live) return;
      const { clubs, error } = clubStore.get();
      if (error) {
        console.error("list_clubs:", error);
        notify("Die Vereine konnten nicht geladen werden.", explainError(error, "load"));
      }
      // The club chosen last time, else the first by name.
      const start = pickStartClub(clubs, preferredId);
      if (start) {
        setOnboarded(true);
        setCurrentClub(start.id, start.name);
      }
      setReady(true);
    });
    return () => {
      live = false;
    };
  }, []);

  if (!ready) return <FullSpinner text="Wird geladen..." />;

  return (
    <>
      <HashRouter>
        <Routes>
          <Route path="/onboarding" element={<OnboardingRoute />} />
          <Route element={<WorkingArea />}>
            {ROUTES.map(({ path, title, page: Page }) => (
              <Route
                key={path}
                path={path}
                element={
                  <RouteContext.Provider value={{ path, title }}>
                    <Page />
                  </RouteContext.Provider>
                }
              />
            ))}
            <Route path="*" element={<Navigate to="/" replace />} />
          </Route>
        </Routes>
      </HashRouter>
      <NoticeArea />
      <BusyIndicator />
    </>
  );
}
