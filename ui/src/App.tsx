import { Suspense, useEffect, useState } from "react";
import { HashRouter, Navigate, Route, Routes } from "react-router-dom";
import { AppShell } from "./components/layout/AppShell";
import { BusyIndicator } from "./components/ui/busy-indicator";
import { NoticeArea } from "./components/ui/notice";
import { FullSpinner } from "./components/ui/spinner";
import { RouteContext } from "./lib/routeContext";
import { ONBOARDING_PAGE, ROUTES, preloadScreen } from "./routes";
import { setCurrentClub, setOnboarded, useAppState } from "./store/appState";
import { clubStore, fetchClubs } from "./store/clubStore";
import { notify } from "./store/notices";
import { explainError } from "./lib/errors";

function OnboardingRoute() {
  const onboarded = useAppState((s) => s.isOnboarded);
  const Page = ONBOARDING_PAGE;
  if (onboarded) return <Navigate to="/" replace />;
  return (
    <Suspense fallback={<FullSpinner text="Wird geladen..." />}>
      <Page />
    </Suspense>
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
    void fetchClubs().then(() => {
      if (!live) return;
      const { clubs, error } = clubStore.get();
      if (error) {
        console.error("list_clubs:", error);
        notify("Die Vereine konnten nicht geladen werden.", explainError(error, "load"));
      }
      // The club list comes ordered by name: the first one is the club to work on.
      if (clubs.length > 0) {
        setOnboarded(true);
        setCurrentClub(clubs[0].id, clubs[0].name);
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
