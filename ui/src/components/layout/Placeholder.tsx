import { Hourglass } from "lucide-react";
import { useRouteTitle } from "../../lib/routeContext";
import { EmptyState } from "../ui/empty-state";
import { PageHeader } from "../ui/page-header";

// NOT YET BUILT: stands in for a screen whose area is still to come. The route, its title and
// its page module already exist; the page module replaces this with the screen.
export function Placeholder() {
  const title = useRouteTitle();
  return (
    <>
      <PageHeader title={title} />
      <EmptyState icon={Hourglass} title={title} description="Dieser Bereich folgt in Kürze." />
    </>
  );
}
